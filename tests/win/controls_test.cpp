// The control wrappers on real windows: driven by messages, read back by messages.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "control_host.h"
#include "controls.h"
#include "failing_allocation.h"
#include "listbox.h"
#include "page_control.h"
#include "spin_edit.h"
#include "test_support.h"
#include "text_list_file.h"

namespace dorvane {
namespace {

// ---------------------------------------------------------------------------------------------
// List box

class ListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    CreateArgs args = host.At(1, 10, 10, 200, 150);
    args.font = font;
    list.Create(args, 12);
  }
  void TearDown() override { DeleteObject(font); }
  Host host;
  HFONT font = nullptr;
  ListBox list;
};

TEST_F(ListBoxTest, KeepsOrderAndTextsReadableByMessage) {
  for (const char* t : {"http://b", "http://a", "", "检测网络连接"}) list.Append(t);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Get(0), "http://b");  // never sorted
  EXPECT_EQ(list.Get(2), "");
  EXPECT_EQ(list.Get(3), "检测网络连接");
  char buffer[64] = {};
  SendMessageA(list.Handle(), LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer));
  EXPECT_STREQ(buffer, "http://a");
  list.Delete(0);
  EXPECT_EQ(list.Get(0), "http://a");
  EXPECT_THROW(list.Delete(7), AppError);
  EXPECT_THROW(list.Get(3), AppError);
  list.Clear();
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
  for (const char* t : {"a", "b", "c"}) list.Append(t);
  for (const auto& c : cases) {
    list.Select(c.select);
    EXPECT_EQ(list.SelectedIndex(), c.selected) << c.select;
  }
}

TEST_F(ListBoxTest, AssignReplacesEverythingWithALongListQuickly) {
  list.Append("old");
  list.Select(0);
  std::vector<std::string> lines;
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
  list.Assign(TextLines::FromEntries(lines));
  const DWORD took = GetTickCount() - start;
  ASSERT_EQ(list.Count(), 100000);
  EXPECT_EQ(list.Get(0), lines.front());
  EXPECT_EQ(list.Get(99999), lines.back());
  EXPECT_EQ(list.SelectedIndex(), -1);
  EXPECT_LE(took, 5 * baseline + 100) << took << " ms against " << baseline << " ms";
  list.Assign({});
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ListBoxTest, HeldRedrawPaintsOnlyWhenTheLastHoldIsLetGo) {
  // Each step runs on a list with nothing left to paint; then the list either asked to be
  // painted or did not. Emptying the rows may ask for a paint even with redraw off (Wine's list
  // box does), which is the list box's own affair: what matters is that no row added after it
  // paints until the last hold is let go.
  enum Paint { kPaints, kQuiet, kListBoxDecides };
  const struct {
    const char* step;
    std::function<void()> run;
    Paint paint;
  } steps[] = {
      {"a row added, nothing held", [&] { list.Append("a"); }, kPaints},
      {"held", [&] { list.HoldRedraw(); }, kQuiet},
      {"a row added while held", [&] { list.Append("b"); }, kQuiet},
      {"held again", [&] { list.HoldRedraw(); }, kQuiet},
      {"a load while held twice",
       [&] {
         list.Assign(TextLines::FromEntries({"c", "d"}));
       },
       kListBoxDecides},
      {"a row added after the load", [&] { list.Append("x"); }, kQuiet},
      {"emptied while held", [&] { list.Clear(); }, kListBoxDecides},
      {"a row added after the clear", [&] { list.Append("e"); }, kQuiet},
      {"the inner hold let go", [&] { list.ReleaseRedraw(); }, kQuiet},
      {"a row added inside the outer hold", [&] { list.Append("f"); }, kQuiet},
      {"the outer hold let go", [&] { list.ReleaseRedraw(); }, kPaints},
      {"a row added after both", [&] { list.Append("g"); }, kPaints},
      {"a release with nothing held", [&] { list.ReleaseRedraw(); }, kQuiet},
      {"held after that", [&] { list.HoldRedraw(); }, kQuiet},
      {"a row added while held once more", [&] { list.Append("h"); }, kQuiet},
      {"let go", [&] { list.ReleaseRedraw(); }, kPaints},
  };
  for (const auto& s : steps) {
    UpdateWindow(list.Handle());
    ValidateRect(list.Handle(), nullptr);
    s.run();
    RECT dirty{};
    const bool painted = GetUpdateRect(list.Handle(), &dirty, FALSE) != FALSE;
    if (s.paint != kListBoxDecides) {
      EXPECT_EQ(painted, s.paint == kPaints) << s.step;
    }
  }
  EXPECT_EQ(list.FileBytes(), "e\r\nf\r\ng\r\nh\r\n");
  ASSERT_EQ(SendMessageA(list.Handle(), LB_GETCOUNT, 0, 0), 4);
  char row[8] = {};
  SendMessageA(list.Handle(), LB_GETTEXT, 3, reinterpret_cast<LPARAM>(row));
  EXPECT_STREQ(row, "h");
}

// What the list box shows, row by row, read by message as an outside reader would.
std::vector<std::string> Rows(HWND list) {
  std::vector<std::string> rows;
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::string row(static_cast<std::size_t>(SendMessageA(list, LB_GETTEXTLEN, i, 0)) + 1, '\0');
    row.resize(static_cast<std::size_t>(
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row.data()))));
    rows.push_back(row);
  }
  return rows;
}

// A check pass empties the status column and refills it with its redraw held. The list reuses
// the rows that come back the same; once the hold ends it must stand exactly as an emptied and
// refilled list would (the rows, no selection, scrolled to the top), and it repaints only when
// something it shows changed.
TEST_F(ListBoxTest, AHeldClearAndRefillEndsAsAFreshListAndPaintsOnlyForAChange) {
  using Entries = std::vector<std::string>;
  Entries thirty;
  for (int i = 0; i < 30; ++i) thirty.push_back("row " + std::to_string(i));
  Entries thirtyChanged = thirty;
  thirtyChanged[29] = "changed";
  const struct {
    const char* name;
    Entries before;
    int selected;  // selected before the pass, -1 for none
    int top;       // the first row shown before the pass
    Entries after;
    bool paints;
  } cases[] = {
      {"the same rows", {"up", "down", "up"}, -1, 0, {"up", "down", "up"}, false},
      {"one row changed", {"up", "down", "up"}, -1, 0, {"up", "up", "up"}, true},
      {"every row changed", {"up", "down"}, -1, 0, {"down", "up"}, true},
      {"rows fewer (a pass cut short)", {"up", "down", "up"}, -1, 0, {"up"}, true},
      {"rows more", {"up"}, -1, 0, {"up", "down", "down"}, true},
      {"emptied", {"up", "down"}, -1, 0, {}, true},
      {"from empty", {}, -1, 0, {"down"}, true},
      // The list box draws a selection's removal itself, at once.
      {"the same rows, one selected", {"up", "down"}, 1, 0, {"up", "down"}, false},
      {"the same rows, scrolled down", thirty, -1, 15, thirty, true},
      {"the last of many changed, scrolled", thirty, 25, 10, thirtyChanged, true},
  };
  for (const auto& c : cases) {
    list.Assign(TextLines::FromEntries(c.before));
    list.Select(c.selected);
    SendMessageA(list.Handle(), LB_SETTOPINDEX, static_cast<WPARAM>(c.top), 0);
    ASSERT_EQ(SendMessageA(list.Handle(), LB_GETTOPINDEX, 0, 0), c.top) << c.name;
    UpdateWindow(list.Handle());
    ValidateRect(list.Handle(), nullptr);

    {
      HeldRedraw held(list);
      list.Clear();
      EXPECT_EQ(list.Count(), 0) << c.name << ": the copy empties at once";
      for (const auto& row : c.after) list.Append(row);
    }

    RECT dirty{};
    EXPECT_EQ(GetUpdateRect(list.Handle(), &dirty, FALSE) != FALSE, c.paints) << c.name;
    EXPECT_EQ(Rows(list.Handle()), c.after) << c.name;
    EXPECT_EQ(list.FileBytes(), JoinTextList(c.after)) << c.name;
    EXPECT_EQ(list.SelectedIndex(), -1) << c.name;
    EXPECT_EQ(SendMessageA(list.Handle(), LB_GETTOPINDEX, 0, 0), 0) << c.name;
  }
}

// Emptied twice under one hold, with a row removed in between: the rows kept from the first
// clear still line up with what they say.
TEST_F(ListBoxTest, TwoHeldClearsAndADeleteKeepTheRowsInStep) {
  list.Assign(TextLines::FromEntries({"a", "b", "c", "d"}));
  {
    HeldRedraw held(list);
    list.Clear();
    list.Append("a");
    list.Append("x");
    list.Delete(0);  // rows: x, then c and d kept
    list.Clear();
    for (const char* row : {"x", "c", "y"}) list.Append(row);
  }
  EXPECT_EQ(Rows(list.Handle()), (std::vector<std::string>{"x", "c", "y"}));
  EXPECT_EQ(list.FileBytes(), "x\r\nc\r\ny\r\n");
}

TEST_F(ListBoxTest, RowChangesFromOutsideAreRefusedSoTheRowsStayTheCopy) {
  list.Assign(TextLines::FromEntries({"a", "b"}));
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
  list.Append("c");
  ASSERT_EQ(SendMessageW(list.Handle(), LB_GETCOUNT, 0, 0), 3);
  char row[8] = {};
  SendMessageA(list.Handle(), LB_GETTEXT, 2, reinterpret_cast<LPARAM>(row));
  EXPECT_STREQ(row, "c");
  EXPECT_EQ(list.FileBytes(), "a\r\nb\r\nc\r\n");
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
  for (bool assign : {false, true}) {
    std::vector<std::string> entries;
    for (const auto& c : cases) entries.push_back(c.entry);
    if (assign) {
      list.Assign(TextLines::FromEntries(entries));
    } else {
      list.Clear();
      for (const auto& e : entries) list.Append(e);
    }
    ASSERT_EQ(list.Count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < list.Count(); ++i) {
      const auto& c = cases[i];
      EXPECT_EQ(list.Get(i), c.entry) << c.name;
      // Read as outside readers do, in UTF-16: Wine maps an ANSI LB_GETTEXT through a stack
      // buffer of 512 characters, which a longer row overruns.
      const LRESULT length = SendMessageW(list.Handle(), LB_GETTEXTLEN, i, 0);
      std::wstring row(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
      row.resize(static_cast<std::size_t>(
          SendMessageW(list.Handle(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(row.data()))));
      EXPECT_TRUE(row == Wide(c.row)) << c.name << (assign ? " (assigned)" : " (appended)");
    }
    EXPECT_EQ(list.FileBytes(), JoinTextList(entries));
  }
}

// The list runs out of memory for a row half-way through a load: the rows and the program's
// copy end up both empty, not half filled or holding a NUL in place of a line end, the list
// draws again, and the start's own line still goes in afterwards.
TEST_F(ListBoxTest, ALoadThatRunsOutOfMemoryHalfWayLeavesOneEmptyListThatStillDraws) {
  // Each entry is more than twice as long as the one before it, so its row's UTF-16 text needs
  // a larger buffer than any row before it: allocation k is row k's. The last two rows come
  // after the failing one and never go in.
  const std::vector<std::string> entries = {std::string(100, 'a'), std::string(1000, 'b'),
                                            std::string(ListBox::kLongestRow + 10, 'c'), "d", "e"};
  for (long failAt : {0L, 1L, 2L}) {
    SCOPED_TRACE("row " + std::to_string(failAt) + "'s allocation fails");
    // A list of its own for each case, so no earlier case's buffer is there to reuse.
    ListBox fresh;
    CreateArgs args = host.At(2 + static_cast<int>(failAt), 10, 170, 200, 100);
    args.font = font;
    fresh.Create(args, 12);
    fresh.Assign(TextLines::FromEntries({"earlier"}));
    TextLines lines = TextLines::FromEntries(entries);
    {
      test::FailingAllocation failing(failAt);
      EXPECT_THROW(fresh.Assign(std::move(lines)), std::bad_alloc);
      EXPECT_TRUE(failing.Failed());
    }
    EXPECT_EQ(fresh.Count(), 0);
    EXPECT_EQ(SendMessageA(fresh.Handle(), LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(fresh.FileBytes(), "");

    ValidateRect(fresh.Handle(), nullptr);
    fresh.Append("2024/1/1 0:00:00: 启动软件");
    EXPECT_EQ(fresh.FileBytes(), "2024/1/1 0:00:00: 启动软件\r\n");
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
  for (const char* t : {"a", "b", "c"}) list.Append(t);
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
