// The list box on a real window, showing one of the logic's lists (ShownList over it): driven by
// the logic's changes and by messages, read back by messages as outside readers read it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "controls.h"
#include "failing_allocation.h"
#include "control_host.h"
#include "listbox.h"
#include "shown_list.h"
#include "test_support.h"
#include "text_list_file.h"

namespace dorvane {
namespace {

using Entries = std::vector<std::string>;

class ListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    CreateArgs args = host.At(1, 10, 10, 200, 150);
    args.font = font;
    list.Create(args, 12);
  }
  void TearDown() override { DeleteObject(font); }
  std::string FileBytes() const { return std::string(shown.Lines().FileBytes()); }
  Host host;
  HFONT font = nullptr;
  ListBox list;
  // The logic's list the list box shows.
  ShownList shown{list};
};

// What the list box shows, row by row, read by message as an outside reader would.
Entries Rows(HWND list) {
  Entries rows;
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::string row(static_cast<std::size_t>(SendMessageA(list, LB_GETTEXTLEN, i, 0)) + 1, '\0');
    row.resize(static_cast<std::size_t>(
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row.data()))));
    rows.push_back(row);
  }
  return rows;
}

TEST_F(ListBoxTest, KeepsOrderAndTextsReadableByMessage) {
  for (const char* t : {"http://b", "http://a", "", "检测网络连接"}) shown.Append(t);
  ASSERT_EQ(shown.Count(), 4);
  EXPECT_EQ(shown.Get(0), "http://b");  // never sorted
  EXPECT_EQ(shown.Get(2), "");
  EXPECT_EQ(shown.Get(3), "检测网络连接");
  char buffer[64] = {};
  SendMessageA(list.Handle(), LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer));
  EXPECT_STREQ(buffer, "http://a");
  shown.Delete(0);
  EXPECT_EQ(shown.Get(0), "http://a");
  EXPECT_THROW(shown.Delete(7), AppError);
  EXPECT_THROW(shown.Get(3), AppError);
  EXPECT_EQ(Rows(list.Handle()), (Entries{"http://a", "", "检测网络连接"}));
  shown.Clear();
  EXPECT_EQ(shown.Count(), 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ListBoxTest, RowsStayTwelvePixelsAfterAFontChange) {
  EXPECT_EQ(list.RowHeight(), 12);
  HFONT big = CreateFontA(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HwndSetFont(list.Handle(), big);
  EXPECT_EQ(list.RowHeight(), 12);
  HwndSetFont(list.Handle(), font);
  DeleteObject(big);
}

TEST_F(ListBoxTest, SelectOutOfRangeLeavesNoSelection) {
  static const struct {
    int select;
    int selected;
  } cases[] = {{1, 1}, {2, 2}, {3, -1}, {-1, -1}, {0, 0}, {100, -1}};
  for (const char* t : {"a", "b", "c"}) shown.Append(t);
  for (const auto& c : cases) {
    list.Select(c.select);
    EXPECT_EQ(list.SelectedIndex(), c.selected) << c.select;
  }
}

TEST_F(ListBoxTest, AssignReplacesEverythingWithALongListQuickly) {
  shown.Append("old");
  list.Select(0);
  Entries lines;
  for (int i = 0; i < 100000; ++i) lines.push_back("2024/1/1 0:00:00: line " + std::to_string(i));
  // Beside it, the same lines added one message each to a plain list box of the system's own
  // class, which is the least any list box can cost; measured in the same moment, so a busy
  // machine slows both alike. Through the subclass chain, one message per line was 50 times
  // that.
  HWND plain =
      CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT, 220, 10, 200,
                      150, host.Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(plain, nullptr);
  DWORD start = GetTickCount();
  SendMessageA(plain, WM_SETREDRAW, FALSE, 0);
  for (const auto& line : lines)
    SendMessageA(plain, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  SendMessageA(plain, WM_SETREDRAW, TRUE, 0);
  const DWORD baseline = GetTickCount() - start;
  DestroyWindow(plain);
  start = GetTickCount();
  shown.Assign(TextLines::FromEntries(lines));
  const DWORD took = GetTickCount() - start;
  ASSERT_EQ(shown.Count(), 100000);
  ASSERT_EQ(list.Count(), 100000);
  EXPECT_EQ(shown.Get(0), lines.front());
  EXPECT_EQ(shown.Get(99999), lines.back());
  EXPECT_EQ(list.SelectedIndex(), -1);
  EXPECT_LE(took, 5 * baseline + 100) << took << " ms against " << baseline << " ms";
  shown.Assign({});
  EXPECT_EQ(shown.Count(), 0);
  EXPECT_EQ(list.Count(), 0);
}

// A check pass refills the status column. The list box keeps the rows that come back the same;
// afterwards it must stand exactly as an emptied and refilled list would (the rows, no
// selection, scrolled to the top). Each change runs on a list with nothing left to paint; then
// the list either asked to be painted or did not: a refill changes its rows with painting off
// and asks for one paint at its end, and none at all when no row changed. An add and a load
// always paint, also after a refill.
TEST_F(ListBoxTest, ARefillEndsAsAFreshListAndPaintsOnlyForAChange) {
  Entries thirty;
  for (int i = 0; i < 30; ++i) thirty.push_back("row " + std::to_string(i));
  Entries thirtyChanged = thirty;
  thirtyChanged[29] = "changed";
  const auto refill = [&](const Entries& rows) {
    return [&, rows] { shown.Refill(TextLines::FromEntries(rows)); };
  };
  const std::function<void()> none;
  const struct {
    const char* name;
    Entries before;
    int selected;                  // selected before the change, -1 for none
    int top;                       // the first row shown before the change
    std::function<void()> first;   // what the list went through before, when anything
    std::function<void()> change;  // a refill unless named
    Entries after;
    bool paints;
  } cases[] = {
      {"the same rows", {"up", "down", "up"}, -1, 0, none, nullptr, {"up", "down", "up"}, false},
      {"one row changed", {"up", "down", "up"}, -1, 0, none, nullptr, {"up", "up", "up"}, true},
      {"every row changed", {"up", "down"}, -1, 0, none, nullptr, {"down", "up"}, true},
      {"every row changed and rows added", {"c", "x"}, -1, 0, none, nullptr, {"e", "f", "g"}, true},
      {"the same rows after a refill that changed one",
       {"c", "d"},
       -1,
       0,
       refill({"c", "x"}),
       nullptr,
       {"c", "x"},
       false},
      {"rows fewer (a pass cut short)", {"up", "down", "up"}, -1, 0, none, nullptr, {"up"}, true},
      {"rows more", {"up"}, -1, 0, none, nullptr, {"up", "down", "down"}, true},
      {"emptied", {"up", "down"}, -1, 0, none, nullptr, {}, true},
      {"from empty", {}, -1, 0, none, nullptr, {"down"}, true},
      // The list box draws a selection's removal itself, at once.
      {"the same rows, one selected", {"up", "down"}, 1, 0, none, nullptr, {"up", "down"}, false},
      {"the same rows, scrolled down", thirty, -1, 15, none, nullptr, thirty, true},
      {"the last of many changed, scrolled", thirty, 25, 10, none, nullptr, thirtyChanged, true},
      {"a row added", {}, -1, 0, none, [&] { shown.Append("a"); }, {"a"}, true},
      {"a load",
       {"a"},
       -1,
       0,
       none,
       [&] {
         shown.Assign(TextLines::FromEntries({"c", "d"}));
       },
       {"c", "d"},
       true},
      {"a row added after a refill",
       {"e", "f", "g"},
       -1,
       0,
       refill({"e", "f", "g"}),
       [&] { shown.Append("h"); },
       {"e", "f", "g", "h"},
       true},
  };
  for (const auto& c : cases) {
    shown.Assign(TextLines::FromEntries(c.before));
    list.Select(c.selected);
    SendMessageA(list.Handle(), LB_SETTOPINDEX, static_cast<WPARAM>(c.top), 0);
    ASSERT_EQ(SendMessageA(list.Handle(), LB_GETTOPINDEX, 0, 0), c.top) << c.name;
    if (c.first) c.first();
    UpdateWindow(list.Handle());
    ValidateRect(list.Handle(), nullptr);

    if (c.change) {
      c.change();
    } else {
      shown.Refill(TextLines::FromEntries(c.after));
    }

    RECT dirty{};
    EXPECT_EQ(GetUpdateRect(list.Handle(), &dirty, FALSE) != FALSE, c.paints) << c.name;
    EXPECT_EQ(Rows(list.Handle()), c.after) << c.name;
    EXPECT_EQ(FileBytes(), JoinTextList(c.after)) << c.name;
    EXPECT_EQ(list.SelectedIndex(), -1) << c.name;
    EXPECT_EQ(SendMessageA(list.Handle(), LB_GETTOPINDEX, 0, 0), 0) << c.name;
  }
}

// The user clicked a row of the status column and the next pass refilled it: the focus
// rectangle goes back to the first row with no anchor left, as in an emptied and refilled list,
// so Down goes on from where that list would, not from the row clicked before the pass.
TEST_F(ListBoxTest, ARefillLeavesTheCaretOnTheFirstRowAndNoAnchor) {
  // The same list emptied and refilled beside it, for what Down does from there.
  ListBox fresh;
  CreateArgs args = host.At(2, 220, 10, 200, 150);
  args.font = font;
  fresh.Create(args, 12);
  const struct {
    const char* name;
    Entries before;
    Entries after;
  } cases[] = {
      {"the same rows", {"up", "down", "up", "up"}, {"up", "down", "up", "up"}},
      {"one row changed", {"up", "down", "up", "up"}, {"up", "up", "up", "up"}},
      {"rows fewer", {"up", "down", "up", "up"}, {"up", "down", "down"}},
      {"rows more", {"up", "down", "up"}, {"up", "down", "up", "down", "down"}},
  };
  for (const auto& c : cases) {
    shown.Assign(TextLines::FromEntries(c.before));
    // A click on row 2 selects it and puts the focus rectangle there. Windows may also make it
    // the anchor; Wine's single-selection list leaves the anchor alone, so it is set here too.
    const LPARAM onRow2 = MAKELPARAM(5, 2 * 12 + 6);
    SendMessageA(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, onRow2);
    SendMessageA(list.Handle(), WM_LBUTTONUP, 0, onRow2);
    SendMessageA(list.Handle(), LB_SETANCHORINDEX, 2, 0);
    ASSERT_EQ(list.SelectedIndex(), 2) << c.name;
    ASSERT_EQ(SendMessageA(list.Handle(), LB_GETCARETINDEX, 0, 0), 2) << c.name;
    ASSERT_EQ(SendMessageA(list.Handle(), LB_GETANCHORINDEX, 0, 0), 2) << c.name;

    shown.Refill(TextLines::FromEntries(c.after));
    ShownList freshShown(fresh);
    freshShown.Assign(TextLines::FromEntries(c.after));

    EXPECT_EQ(Rows(list.Handle()), c.after) << c.name;
    EXPECT_EQ(list.SelectedIndex(), -1) << c.name;
    EXPECT_EQ(SendMessageA(list.Handle(), LB_GETCARETINDEX, 0, 0), 0) << c.name;
    EXPECT_EQ(SendMessageA(list.Handle(), LB_GETANCHORINDEX, 0, 0), -1) << c.name;
    EXPECT_EQ(SendMessageA(list.Handle(), LB_GETCARETINDEX, 0, 0),
              SendMessageA(fresh.Handle(), LB_GETCARETINDEX, 0, 0))
        << c.name;
    EXPECT_EQ(SendMessageA(list.Handle(), LB_GETANCHORINDEX, 0, 0),
              SendMessageA(fresh.Handle(), LB_GETANCHORINDEX, 0, 0))
        << c.name;
    for (HWND each : {list.Handle(), fresh.Handle()}) {
      SendMessageA(each, WM_KEYDOWN, VK_DOWN, 1);
      SendMessageA(each, WM_KEYUP, VK_DOWN, 1 | (1u << 30) | (1u << 31));
    }
    EXPECT_EQ(list.SelectedIndex(), fresh.SelectedIndex()) << c.name << ": Down after the pass";
    EXPECT_NE(list.SelectedIndex(), 3) << c.name << ": Down went on from the row clicked before";
  }
}

// Refilled twice, with a row removed in between: the rows still say what the entries say.
TEST_F(ListBoxTest, RefillsAndADeleteKeepTheRowsInStep) {
  shown.Assign(TextLines::FromEntries({"a", "b", "c", "d"}));
  shown.Refill(TextLines::FromEntries({"a", "x", "c", "d"}));
  shown.Delete(0);  // rows: x, c, d
  shown.Refill(TextLines::FromEntries({"x", "c", "y"}));
  EXPECT_EQ(Rows(list.Handle()), (Entries{"x", "c", "y"}));
  EXPECT_EQ(FileBytes(), "x\r\nc\r\ny\r\n");
}

TEST_F(ListBoxTest, RowChangesFromOutsideAreRefusedSoTheRowsStayTheEntries) {
  shown.Assign(TextLines::FromEntries({"a", "b"}));
  const wchar_t text[] = L"outside";
  static const struct {
    const char* name;
    UINT message;
    WPARAM wParam;
    bool withText;
  } cases[] = {
      {"add", LB_ADDSTRING, 0, true},
      {"insert", LB_INSERTSTRING, 0, true},
      {"delete", LB_DELETESTRING, 0, false},
      {"reset", LB_RESETCONTENT, 0, false},
  };
  for (const auto& c : cases) {
    const LPARAM lParam = c.withText ? reinterpret_cast<LPARAM>(text) : 0;
    EXPECT_EQ(SendMessageW(list.Handle(), c.message, c.wParam, lParam), LB_ERR) << c.name;
    EXPECT_EQ(SendMessageW(list.Handle(), LB_GETCOUNT, 0, 0), 2) << c.name;
  }
  // The wrapper's own changes still reach the rows.
  shown.Append("c");
  ASSERT_EQ(SendMessageW(list.Handle(), LB_GETCOUNT, 0, 0), 3);
  char row[8] = {};
  SendMessageA(list.Handle(), LB_GETTEXT, 2, reinterpret_cast<LPARAM>(row));
  EXPECT_STREQ(row, "c");
  EXPECT_EQ(FileBytes(), "a\r\nb\r\nc\r\n");
}

std::wstring Wide(const std::string& ansi) {
  std::wstring wide(ansi.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                          static_cast<int>(wide.size()))));
  return wide;
}

TEST_F(ListBoxTest, ALongEntryIsShownCutAtACharacterAndKeptWhole) {
  const std::size_t limit = ListBox::kLongestRow;
  const std::string x(limit, 'x');
  static const std::string ellipsis = "…";
  const struct {
    const char* name;
    std::string entry;
    std::string row;
  } cases[] = {
      {"at the limit", x, x},
      {"one past it", x + "y", x + ellipsis},
      {"a character across it", x.substr(1) + "网络", x.substr(1) + ellipsis},
      {"a character ending on it", x.substr(2) + "网络", x.substr(2) + "网" + ellipsis},
      {"a megabyte", std::string(1u << 20, 'z'), std::string(limit, 'z') + ellipsis},
  };
  enum Way { kAppended, kAssigned, kRefilled };
  for (Way way : {kAppended, kAssigned, kRefilled}) {
    Entries entries;
    for (const auto& c : cases) entries.push_back(c.entry);
    if (way == kAssigned) {
      shown.Assign(TextLines::FromEntries(entries));
    } else if (way == kRefilled) {
      // Every row replaced, then one added.
      Entries shorter(entries.size() - 1, "short");
      shown.Assign(TextLines::FromEntries(shorter));
      shown.Refill(TextLines::FromEntries(entries));
    } else {
      shown.Clear();
      for (const auto& e : entries) shown.Append(e);
    }
    const char* how = way == kAssigned   ? " (assigned)"
                      : way == kRefilled ? " (refilled)"
                                         : " (appended)";
    ASSERT_EQ(shown.Count(), static_cast<int>(std::size(cases)));
    ASSERT_EQ(list.Count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < shown.Count(); ++i) {
      const auto& c = cases[i];
      EXPECT_EQ(shown.Get(i), c.entry) << c.name;
      // Read as outside readers do, in UTF-16: Wine maps an ANSI LB_GETTEXT through a stack
      // buffer of 512 characters, which a longer row overruns.
      const LRESULT length = SendMessageW(list.Handle(), LB_GETTEXTLEN, i, 0);
      std::wstring row(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
      row.resize(static_cast<std::size_t>(
          SendMessageW(list.Handle(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(row.data()))));
      EXPECT_TRUE(row == Wide(c.row)) << c.name << how;
    }
    EXPECT_EQ(FileBytes(), JoinTextList(entries));
  }
}

// The list runs out of memory for a row half-way through a load: the rows and the logic's
// entries end up both empty, not half filled, the list draws again, and the start's own line
// still goes in afterwards.
TEST_F(ListBoxTest, ALoadThatRunsOutOfMemoryHalfWayLeavesOneEmptyListThatStillDraws) {
  // Each entry is more than twice as long as the one before it, so its row's UTF-16 text needs
  // a larger buffer than any row before it: allocation k is row k's. The last two rows come
  // after the failing one and never go in.
  const Entries entries = {std::string(100, 'a'), std::string(1000, 'b'),
                           std::string(ListBox::kLongestRow + 10, 'c'), "d", "e"};
  for (long failAt : {0L, 1L, 2L}) {
    SCOPED_TRACE("row " + std::to_string(failAt) + "'s allocation fails");
    // A list of its own for each case, so no earlier case's buffer is there to reuse.
    ListBox fresh;
    CreateArgs args = host.At(2 + static_cast<int>(failAt), 10, 170, 200, 100);
    args.font = font;
    fresh.Create(args, 12);
    ShownList freshShown(fresh);
    freshShown.Assign(TextLines::FromEntries({"earlier"}));
    TextLines lines = TextLines::FromEntries(entries);
    {
      test::FailingAllocation failing(failAt);
      EXPECT_THROW(freshShown.Assign(std::move(lines)), std::bad_alloc);
      EXPECT_TRUE(failing.Failed());
    }
    EXPECT_EQ(freshShown.Count(), 0);
    EXPECT_EQ(SendMessageA(fresh.Handle(), LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(freshShown.Lines().FileBytes(), "");

    ValidateRect(fresh.Handle(), nullptr);
    freshShown.Append("2024/1/1 0:00:00: 启动软件");
    EXPECT_EQ(freshShown.Lines().FileBytes(), "2024/1/1 0:00:00: 启动软件\r\n");
    EXPECT_EQ(SendMessageA(fresh.Handle(), LB_GETCOUNT, 0, 0), 1);
    RECT dirty{};
    EXPECT_TRUE(GetUpdateRect(fresh.Handle(), &dirty, FALSE)) << "the list no longer draws";
    DestroyWindow(fresh.Handle());
  }
}

TEST_F(ListBoxTest, MouseDownReportsAfterTheListMovedItsSelection) {
  static const struct {
    UINT message;
    int row;
    int seen;  // the selection the handler finds
  } cases[] = {
      {WM_LBUTTONDOWN, 2, 2},
      {WM_RBUTTONDOWN, 0, 2},  // a right press does not move the selection
      {WM_MBUTTONDOWN, 1, 2},
      {WM_LBUTTONDOWN, 1, 1},
  };
  for (const char* t : {"a", "b", "c"}) shown.Append(t);
  int seen = -2;
  int calls = 0;
  list.onMouseDown = [&] {
    seen = list.SelectedIndex();
    ++calls;
  };
  for (const auto& c : cases) {
    calls = 0;
    LPARAM at = MAKELPARAM(5, c.row * 12 + 6);
    SendMessageA(list.Handle(), c.message, 0, at);
    SendMessageA(list.Handle(), c.message + 1, 0, at);  // the matching button-up
    EXPECT_EQ(calls, 1) << c.message;
    EXPECT_EQ(seen, c.seen) << c.message << " on row " << c.row;
  }
}

TEST_F(ListBoxTest, RightReleaseAsksTheListItselfForItsContextMenu) {
  POINT seen{};
  int calls = 0;
  list.onContextMenu = [&](POINT at) {
    seen = at;
    ++calls;
  };
  SendMessageA(list.Handle(), WM_RBUTTONUP, 0, MAKELPARAM(5, 6));
  POINT expected{5, 6};
  ClientToScreen(list.Handle(), &expected);
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(seen.x, expected.x);
  EXPECT_EQ(seen.y, expected.y);
}

}  // namespace
}  // namespace dorvane
