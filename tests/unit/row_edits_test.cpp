/*
 * Checks the edits that turn one list of rows into another, in two ways for each case: against the
 * exact edits expected, and by replaying them on the old rows, which must give the new ones. An
 * edit here is a kind and an index, so the replay takes the text from the new list. Rows may come
 * and go only at the end, so order matters.
 */
#include "row_edits.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text_lines.h"

namespace dorvane {
namespace {

using Lines = std::vector<std::string>;
using Kind = RowEdit::Kind;

// The rows a list box ends with after the edits, made one after another as it makes them.
Lines Apply(Lines rows, const Lines& after, const std::vector<RowEdit>& edits) {
  for (const RowEdit& e : edits) {
    switch (e.kind) {
      case Kind::Replace:
        // at() throws for an index outside either list, so a stray replace fails the test.
        rows.at(e.index) = after.at(e.index);
        break;
      case Kind::Append:
        EXPECT_EQ(e.index, rows.size()) << "an appended row is not the next entry";
        rows.push_back(after.at(e.index));
        break;
      case Kind::Delete:
        // Deletes run from the last row back: three rows cut to one lose index 2, then index 1.
        EXPECT_EQ(e.index + 1, rows.size()) << "a row goes that others follow";
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(e.index));
        break;
    }
  }
  return rows;
}

TEST(RowEdits, ChangeOnlyTheRowsThatDiffer) {
  const std::string up = "地址通路";
  const std::string down = "地址连接断开！";
  const struct {
    const char* name;
    Lines before;
    Lines after;
    std::vector<RowEdit> edits;
  } cases[] = {
      {"no rows either side", {}, {}, {}},
      {"the same rows", {up, down, up}, {up, down, up}, {}},
      {"one row changed", {up, down, up}, {up, up, up}, {{Kind::Replace, 1}}},
      {"every row changed", {up, down}, {down, up}, {{Kind::Replace, 0}, {Kind::Replace, 1}}},
      {"a longer text that starts the same", {"up"}, {"upward"}, {{Kind::Replace, 0}}},
      {"a shorter one", {"upward"}, {"up"}, {{Kind::Replace, 0}}},
      {"rows fewer (a pass cut short)",
       {up, down, up},
       {up},
       {{Kind::Delete, 2}, {Kind::Delete, 1}}},
      {"rows more (addresses added)",
       {up},
       {up, down, down},
       {{Kind::Append, 1}, {Kind::Append, 2}}},
      {"emptied", {up, down}, {}, {{Kind::Delete, 1}, {Kind::Delete, 0}}},
      {"from empty", {}, {down}, {{Kind::Append, 0}}},
      {"changed and fewer",
       {up, up, up},
       {down},
       {{Kind::Replace, 0}, {Kind::Delete, 2}, {Kind::Delete, 1}}},
      {"changed and more", {up}, {down, up}, {{Kind::Replace, 0}, {Kind::Append, 1}}},
  };
  for (const auto& c : cases) {
    const std::vector<RowEdit> edits =
        RowEdits(TextLines::FromEntries(c.before), TextLines::FromEntries(c.after));
    // The replay alone would accept needless edits, such as replacing a row with its own text;
    // this comparison rejects them.
    EXPECT_EQ(edits, c.edits) << c.name;
    EXPECT_EQ(Apply(c.before, c.after, edits), c.after) << c.name;
  }
}

}  // namespace
}  // namespace dorvane
