// The page control: pages chosen in code, the focus that follows, Ctrl+Tab from inside the pages.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>

#include "control_host.h"
#include "controls.h"
#include "listbox.h"
#include "page_control.h"

namespace dorvane {
namespace {

// Page control

class PageControlTest : public ::testing::Test {
 protected:
  // Builds the page control first because its page windows are the parents of the other controls;
  // page 0 is active when a test begins.
  void SetUp() override {
    pages.Create(host.At(1, 10, 10, 300, 200), {{11, "设置"}, {12, "日志"}});
    CreateArgs a;
    a.parent = pages.Page(0);
    a.id = 21;
    a.width = 100;
    a.height = 20;
    first.Create(a);
    // The same arguments serve again, so width 100 and height 20 carry over; y 30 puts this
    // control below the first, which ends at 20.
    a.id = 22;
    a.y = 30;
    second.Create(a);
    a.parent = pages.Page(1);
    a.id = 31;
    a.y = 0;
    logList.Create(a, 12);
    outside.Create(host.At(2, 350, 10, 60, 20));
    pages.InstallPageKeys();
    pages.SelectPage(0);
  }
  Host host;
  PageControl pages;
  Edit first;
  Button second;
  ListBox logList;
  Button outside;
};

TEST_F(PageControlTest, SelectPageShowsItAndSendsNoNotification) {
  // Clears whatever creating the pages and choosing page 0 may have counted, so that only the call
  // below is measured.
  host.pageNotifications = 0;
  pages.SelectPage(1);
  EXPECT_EQ(pages.ActivePage(), 1);
  EXPECT_EQ(SendMessageA(pages.Handle(), TCM_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(IsWindowVisible(pages.Page(1)));
  EXPECT_FALSE(IsWindowVisible(pages.Page(0)));
  EXPECT_EQ(host.pageNotifications, 0);
  // GetDlgItem looks among direct children, so this also pins the pages as children of the tab
  // window under the ids given at creation.
  EXPECT_EQ(GetDlgItem(pages.Handle(), 11), pages.Page(0));
  EXPECT_EQ(GetDlgItem(pages.Handle(), 12), pages.Page(1));
}

TEST_F(PageControlTest, FocusFollowsOnlyWhenItWasOnTheOldPage) {
  static const struct {
    const char* name;
    int focusIndex;  // 0 first control on page 0, 1 second, 2 the tabs, 3 a control outside
    int focusAfter;  // 4 the log list on page 1, else as above
  } cases[] = {
      {"first control", 0, 4},
      {"second control", 1, 4},
      {"the tabs", 2, 2},
      {"outside", 3, 3},
  };
  // The order here is what focusIndex and focusAfter count by.
  HWND windows[] = {first.Handle(), second.Handle(), pages.Handle(), outside.Handle(),
                    logList.Handle()};
  for (const auto& c : cases) {
    // The case before left page 1 active, and a control on a hidden page could not stand for the
    // user's focus.
    pages.SelectPage(0);
    SetFocus(windows[c.focusIndex]);
    ASSERT_EQ(GetFocus(), windows[c.focusIndex]) << c.name;
    pages.SelectPage(1);
    EXPECT_EQ(GetFocus(), windows[c.focusAfter]) << c.name;
  }
}

TEST_F(PageControlTest, CtrlTabSwitchesPagesFromInsideThem) {
  BYTE keys[256];
  GetKeyboardState(keys);
  BYTE saved[256];
  memcpy(saved, keys, sizeof keys);
  // The high bit marks a key as down. Sent messages do not change the key state, so it is set by
  // hand.
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  SetFocus(first.Handle());
  MSG m{first.Handle(), WM_KEYDOWN, VK_TAB, 1, 0, {}};
  EXPECT_TRUE(SendMessageA(first.Handle(), WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&m)) &
              DLGC_WANTMESSAGE);
  SendMessageA(first.Handle(), WM_KEYDOWN, VK_TAB, 1);
  EXPECT_EQ(pages.ActivePage(), 1);
  EXPECT_EQ(GetFocus(), logList.Handle());
  // Ctrl is still down in the array, so the next Tab is Ctrl+Shift+Tab and leads from page 1 back
  // to 0.
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  SendMessageA(logList.Handle(), WM_KEYDOWN, VK_TAB, 1);
  EXPECT_EQ(pages.ActivePage(), 0);
  SetKeyboardState(saved);
  // Without Ctrl, Tab is left to the dialog navigation.
  m.hwnd = first.Handle();
  EXPECT_FALSE(SendMessageA(first.Handle(), WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&m)) &
               DLGC_WANTMESSAGE);
}

}  // namespace
}  // namespace dorvane
