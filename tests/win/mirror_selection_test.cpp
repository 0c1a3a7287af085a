// The address list and the status column side by side: a press on one selects the same row in
// the other, on real list boxes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_host.h"
#include "listbox.h"
#include "mirror_selection.h"
#include "shown_list.h"
#include "text_lines.h"

namespace dorvane {
namespace {

TEST(MirrorSelection, TheOtherListSelectsTheSameRowOrNone) {
  const struct {
    const char* name;
    int selected;     // in the list pressed, of five rows; -1 for none
    int otherRows;    // rows of the other list
    int otherBefore;  // its selection before the press
    int otherAfter;   // its selection after
  } cases[] = {
      {"a row both lists have", 1, 3, 0, 1},
      {"no selection", -1, 3, 0, -1},
      {"a row the other list lacks", 4, 2, 0, -1},
      {"the other list empty", 0, 0, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    ListBox from;
    ListBox to;
    from.Create(host.At(1, 10, 10, 150, 120), 12);
    to.Create(host.At(2, 170, 10, 150, 120), 12);
    ShownList fromRows(from);
    ShownList toRows(to);
    fromRows.Assign(TextLines::FromEntries({"a", "b", "c", "d", "e"}));
    toRows.Assign(TextLines::FromEntries(
        std::vector<std::string>(static_cast<std::size_t>(c.otherRows), "s")));
    from.Select(c.selected);
    to.Select(c.otherBefore);
    ASSERT_EQ(to.SelectedIndex(), c.otherBefore);

    MirrorSelection(from, to);

    EXPECT_EQ(to.SelectedIndex(), c.otherAfter);
    EXPECT_EQ(SendMessageW(to.Handle(), LB_GETCURSEL, 0, 0), c.otherAfter);
    EXPECT_EQ(from.SelectedIndex(), c.selected) << "the pressed list changed";
  }
}

}  // namespace
}  // namespace dorvane
