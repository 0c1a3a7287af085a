// The main window as made: every control of the design at its place, with its identifier,
// text and settings, read back from the real window.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>
#include <string>

#include "control_ids.h"
#include "system.h"
#include "tray_icon.h"
#include "test_support.h"
#include "unit1.h"

namespace dorvane {
namespace {

// The window loads UrlList.dat beside the executable as it is made; a list of its own, of
// loopback addresses only, makes sure no tick could ever probe anything else.
class Form1Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Application& app = test::App();
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    addressFile_ = ProgramDirectory() + "UrlList.dat";
    hadAddressFile_ = GetFileAttributesA(addressFile_.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!hadAddressFile_) test::WriteBytes(addressFile_, "http://127.0.0.1:1\r\n");
    form_ = std::make_unique<TForm1>(app);
  }
  static void TearDownTestSuite() {
    // Put away as a left press on the icon does, so the taskbar button goes with the window.
    SendMessageA(Form(), ids::kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
    RemoveTrayIcon();
    form_.reset();
    // The main window's end ends the message loop; the tests after this one still need theirs.
    MSG quit;
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    if (!hadAddressFile_) DeleteFileA(addressFile_.c_str());
  }

  static HWND Form() { return form_->Handle(); }
  static HWND Item(int parent, int id) {
    HWND p = Form();
    if (parent == ids::GroupBox1) p = GetDlgItem(Form(), ids::GroupBox1);
    if (parent == ids::TabSheet1 || parent == ids::TabSheet2) {
      p = GetDlgItem(GetDlgItem(Form(), ids::PageControl1), parent);
    }
    return GetDlgItem(p, id);
  }

  static inline std::unique_ptr<TForm1> form_;
  static inline std::string addressFile_;
  static inline bool hadAddressFile_ = false;
};

TEST_F(Form1Test, WindowFrame) {
  RECT client;
  GetClientRect(Form(), &client);
  EXPECT_EQ(client.right, 327);
  EXPECT_EQ(client.bottom, 453);
  EXPECT_EQ(test::ClassName(Form()), "TForm1");
  EXPECT_EQ(test::WindowText(Form()), "Dorvane网络通行检查软件");
  EXPECT_EQ(GetWindow(Form(), GW_OWNER), Application::Instance().Handle());
  LONG_PTR style = GetWindowLongPtrA(Form(), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_TRUE(GetWindowLongPtrA(Form(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
}

TEST_F(Form1Test, EveryControlAtItsPlace) {
  static const struct {
    int parent;  // 0 the window itself
    int id;
    const char* className;
    int x, y, width, height;
    const char* text;  // nullptr: not checked
  } controls[] = {
      {0, ids::ToolBar1, TOOLBARCLASSNAMEA, 0, 0, 327, 39, nullptr},
      {0, ids::Panel2, "TPanel", 0, 39, 327, 30, nullptr},
      {0, ids::GroupBox1, "Button", 5, 82, 317, 145, "检测情况"},
      {ids::GroupBox1, ids::ListBox1, "ListBox", 8, 22, 169, 113, nullptr},
      {ids::GroupBox1, ids::ListBox2, "ListBox", 178, 22, 130, 113, nullptr},
      {0, ids::PageControl1, WC_TABCONTROLA, 8, 232, 313, 193, nullptr},
      {ids::TabSheet1, ids::Label4, "Static", 10, 26, 42, 12, "Http://"},
      {ids::TabSheet1, ids::Edit1, "Edit", 56, 24, 161, 20, ""},
      {ids::TabSheet1, ids::Button2, "Button", 224, 23, 73, 19, "添加"},
      {ids::TabSheet1, ids::Label1, "Static", 8, 52, 138, 12, "删除URL请在列表中双击！"},
      {ids::TabSheet1, ids::Label2, "Static", 10, 102, 48, 12, "检测间隔"},
      {ids::TabSheet1, ids::SpinEdit1, "Edit", 66, 98, 57, 21, nullptr},
      {ids::TabSheet1, ids::Label3, "Static", 129, 102, 72, 12, "秒(10 - 600)"},
      {ids::TabSheet1, ids::Button1, "Button", 222, 98, 75, 20, "应用"},
      {ids::TabSheet2, ids::ListBox3, "ListBox", 3, 2, 297, 161, nullptr},
  };
  for (const auto& c : controls) {
    HWND hwnd = Item(c.parent, c.id);
    ASSERT_TRUE(hwnd) << c.id;
    EXPECT_EQ(test::ClassName(hwnd), c.className) << c.id;
    RECT rc = win::HwndRectInParent(hwnd);
    EXPECT_EQ(rc.left, c.x) << c.id;
    EXPECT_EQ(rc.top, c.y) << c.id;
    EXPECT_EQ(rc.right - rc.left, c.width) << c.id;
    EXPECT_EQ(rc.bottom - rc.top, c.height) << c.id;
    if (c.text) {
      EXPECT_EQ(test::WindowText(hwnd), c.text) << c.id;
    }
  }
}

TEST_F(Form1Test, ListsHaveTwelvePixelRowsAndKeepTheirOrder) {
  for (int id : {ids::ListBox1, ids::ListBox2, ids::ListBox3}) {
    int parent = id == ids::ListBox3 ? ids::TabSheet2 : ids::GroupBox1;
    HWND list = Item(parent, id);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), 12) << id;
    LONG_PTR style = GetWindowLongPtrA(list, GWL_STYLE);
    EXPECT_FALSE(style & (LBS_SORT | LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) << id;
    EXPECT_TRUE(style & LBS_NOTIFY) << id;
  }
  // The list of its own was loaded in place of the design's two addresses.
  HWND addresses = Item(ids::GroupBox1, ids::ListBox1);
  if (!hadAddressFile_) {
    EXPECT_EQ(SendMessageA(addresses, LB_GETCOUNT, 0, 0), 1);
  }
}

TEST_F(Form1Test, StartStateAfterCreation) {
  HWND pages = GetDlgItem(Form(), ids::PageControl1);
  EXPECT_EQ(SendMessageA(pages, TCM_GETCURSEL, 0, 0), 1) << "the log page is shown at start";
  EXPECT_TRUE(GetWindowLongPtrA(GetDlgItem(pages, ids::TabSheet2), GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(GetWindowLongPtrA(GetDlgItem(pages, ids::TabSheet1), GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(IsWindowEnabled(Item(ids::TabSheet1, ids::Button1))) << "Apply starts disabled";
  EXPECT_EQ(test::WindowText(GetDlgItem(Form(), ids::Panel2)), "检测网络连接");
  HWND log = Item(ids::TabSheet2, ids::ListBox3);
  ASSERT_GE(SendMessageA(log, LB_GETCOUNT, 0, 0), 1);
}

TEST_F(Form1Test, ToolbarButtons) {
  HWND bar = GetDlgItem(Form(), ids::ToolBar1);
  static const struct {
    int index;
    int command;  // 0 for separators
    int width;
    int height;
    int image;
  } buttons[] = {
      {0, 0, 8, 0, -1},
      {1, ids::ToolButton1, 31, 35, 7},
      {2, 0, 8, 0, -1},
      {3, ids::ToolButton9, 44, 35, 6},
      {4, 0, 8, 0, -1},
      {5, ids::ToolButton7, 31, 35, 5},
      {6, ids::ToolButton4, 31, 35, 1},
      {7, 0, 8, 0, -1},
      {8, ids::ToolButton6, 31, 35, 2},
      {9, 0, 8, 0, -1},
  };
  ASSERT_EQ(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0), 10);
  for (const auto& b : buttons) {
    TBBUTTON tb{};
    SendMessageA(bar, TB_GETBUTTON, static_cast<WPARAM>(b.index), reinterpret_cast<LPARAM>(&tb));
    RECT rc{};
    SendMessageA(bar, TB_GETITEMRECT, static_cast<WPARAM>(b.index), reinterpret_cast<LPARAM>(&rc));
    EXPECT_EQ(rc.right - rc.left, b.width) << b.index;
    if (b.command == 0) {
      EXPECT_TRUE(tb.fsStyle & BTNS_SEP) << b.index;
      continue;
    }
    EXPECT_EQ(tb.idCommand, b.command) << b.index;
    EXPECT_EQ(tb.iBitmap, b.image) << b.index;
    EXPECT_EQ(rc.bottom - rc.top, b.height) << b.index;
    EXPECT_EQ((tb.fsStyle & BTNS_DROPDOWN) != 0, b.command == ids::ToolButton9) << b.index;
  }
}

TEST_F(Form1Test, TrayIconPressesHideAndShowTheWindowAndItsTaskbarButton) {
  static const struct {
    LPARAM mouse;
    bool visible;
  } steps[] = {
      {WM_MOUSEMOVE, true},     {WM_LBUTTONDOWN, false}, {WM_LBUTTONUP, false},
      {WM_LBUTTONDOWN, false},  {WM_RBUTTONDOWN, true},  {WM_RBUTTONUP, true},
      {WM_LBUTTONDBLCLK, true}, {WM_MBUTTONDOWN, true},  {WM_RBUTTONDOWN, true},
  };
  form_->Show();
  HWND owner = Application::Instance().Handle();
  for (const auto& step : steps) {
    SendMessageA(Form(), ids::kTrayCallbackMessage, 1, step.mouse);
    EXPECT_EQ(IsWindowVisible(Form()) != FALSE, step.visible) << step.mouse;
    EXPECT_EQ(IsWindowVisible(owner) != FALSE, step.visible) << step.mouse;
  }
  SendMessageA(Form(), ids::kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
  RemoveTrayIcon();
}

// Runs everything posted so far through the program's own message loop (its dialog navigation
// included) and returns once the queue is empty.
void RunPosted() {
  PostQuitMessage(0);
  Application::Instance().Run();
}

// The keyboard state the program reads while a key's messages are handled: Shift held or not,
// Ctrl and Alt up.
class ShiftState {
 public:
  explicit ShiftState(bool held) {
    GetKeyboardState(saved_);
    BYTE now[256];
    memcpy(now, saved_, sizeof now);
    now[VK_CONTROL] = now[VK_MENU] = 0;
    now[VK_SHIFT] = held ? 0x80 : 0;
    SetKeyboardState(now);
  }
  ~ShiftState() { SetKeyboardState(saved_); }
  ShiftState(const ShiftState&) = delete;
  ShiftState& operator=(const ShiftState&) = delete;

 private:
  BYTE saved_[256];
};

void PressKey(WPARAM key) {
  const HWND focus = GetFocus();
  const UINT scan = MapVirtualKeyA(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
  PostMessageA(focus, WM_KEYDOWN, key, static_cast<LPARAM>(1 | (scan << 16)));
  PostMessageA(focus, WM_KEYUP, key, static_cast<LPARAM>(1 | (scan << 16) | (3u << 30)));
  RunPosted();
}

// Tab and Shift+Tab go round the tabs, the shown page's controls that can take the focus, and
// the two lists, in that order.
TEST_F(Form1Test, TabGoesRoundTheTabsThePageAndTheLists) {
  HWND pages = GetDlgItem(Form(), ids::PageControl1);
  HWND tabs = pages;
  HWND edit = Item(ids::TabSheet1, ids::Edit1);
  HWND add = Item(ids::TabSheet1, ids::Button2);
  HWND spin = Item(ids::TabSheet1, ids::SpinEdit1);
  HWND apply = Item(ids::TabSheet1, ids::Button1);
  HWND log = Item(ids::TabSheet2, ids::ListBox3);
  HWND urls = Item(ids::GroupBox1, ids::ListBox1);
  HWND statuses = Item(ids::GroupBox1, ids::ListBox2);
  static const char* const kNames[] = {"tabs",    "Edit1",    "Button2",  "SpinEdit1",
                                       "Button1", "ListBox3", "ListBox1", "ListBox2"};
  const HWND all[] = {tabs, edit, add, spin, apply, log, urls, statuses};
  auto name = [&](HWND h) -> std::string {
    for (size_t i = 0; i < std::size(all); ++i) {
      if (all[i] == h) return kNames[i];
    }
    return "another window";
  };
  const struct {
    const char* name;
    int page;
    bool applyEnabled;
    bool shift;
    std::vector<HWND> round;  // from the tabs, back to the tabs
  } cases[] = {
      {"log page", 1, false, false, {log, urls, statuses, tabs}},
      {"log page, backwards", 1, false, true, {statuses, urls, log, tabs}},
      {"settings page, Apply disabled", 0, false, false, {edit, add, spin, urls, statuses, tabs}},
      {"settings page, Apply enabled",
       0,
       true,
       false,
       {edit, add, spin, apply, urls, statuses, tabs}},
      {"settings page, backwards", 0, true, true, {statuses, urls, apply, spin, add, edit, tabs}},
  };
  form_->Show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageA(Form(), WM_COMMAND, c.page == 0 ? ids::ToolButton7 : ids::ToolButton9,
                 reinterpret_cast<LPARAM>(GetDlgItem(Form(), ids::ToolBar1)));
    EnableWindow(apply, c.applyEnabled);
    SetFocus(tabs);
    ASSERT_EQ(GetFocus(), tabs);
    ShiftState shift(c.shift);
    std::vector<std::string> seen, expected;
    for (HWND step : c.round) {
      PressKey(VK_TAB);
      seen.push_back(name(GetFocus()));
      expected.push_back(name(step));
    }
    EXPECT_EQ(seen, expected);
  }
  EnableWindow(apply, FALSE);
}

// The characters that reach a window, ahead of its own procedure. A plain function: on i686 the
// callback must be stdcall.
std::string g_chars;
LRESULT CALLBACK WatchChars(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR) {
  if (m == WM_CHAR) g_chars += static_cast<char>(w);
  return DefSubclassProc(h, m, w, l);
}

// Enter in the interval field reaches the field, through the program's own message loop, and is
// refused there: the text stays as it was.
TEST_F(Form1Test, EnterInTheIntervalFieldReachesItsFilter) {
  form_->Show();
  SendMessageA(Form(), WM_COMMAND, ids::ToolButton7,
               reinterpret_cast<LPARAM>(GetDlgItem(Form(), ids::ToolBar1)));
  HWND spin = Item(ids::TabSheet1, ids::SpinEdit1);
  const std::string before = test::WindowText(spin);
  SetFocus(spin);
  ASSERT_EQ(GetFocus(), spin);
  SendMessageA(spin, EM_SETSEL, before.size(), static_cast<LPARAM>(before.size()));

  g_chars.clear();
  SetWindowSubclass(spin, WatchChars, 0x5E, 0);
  PressKey(VK_RETURN);
  PressKey('7');
  RemoveWindowSubclass(spin, WatchChars, 0x5E);

  EXPECT_EQ(g_chars, "\r7") << "Enter never reached the field";
  EXPECT_EQ(test::WindowText(spin), before + "7") << "Enter changed the field";
  SendMessageA(Form(), WM_COMMAND, ids::ToolButton9,
               reinterpret_cast<LPARAM>(GetDlgItem(Form(), ids::ToolBar1)));
}

BOOL CALLBACK FindOwnMenu(HWND hwnd, LPARAM found) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == GetCurrentProcessId() && IsWindowVisible(hwnd) && test::ClassName(hwnd) == "#32768") {
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Closes every popup menu of this process that opens while it runs, and counts them.
class MenuCloser {
 public:
  MenuCloser()
      : thread_([this] {
          while (!stop_) {
            HWND menu = nullptr;
            EnumWindows(FindOwnMenu, reinterpret_cast<LPARAM>(&menu));
            if (menu) {
              ++opened_;
              PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
              while (IsWindow(menu) && IsWindowVisible(menu) && !stop_) Sleep(5);
            }
            Sleep(5);
          }
        }) {}
  ~MenuCloser() {
    stop_ = true;
    thread_.join();
  }
  int Opened() const { return opened_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> opened_{0};
  std::thread thread_;
};

// A press on the rightmost 14 pixels of "日志" drops the log menu and raises no click; a press
// further left is the button's click, which shows the log page.
TEST_F(Form1Test, TheLogButtonsArrowIsItsRightmostFourteenPixels) {
  HWND bar = GetDlgItem(Form(), ids::ToolBar1);
  HWND pages = GetDlgItem(Form(), ids::PageControl1);
  RECT rc{};
  ASSERT_TRUE(SendMessageA(bar, TB_GETRECT, ids::ToolButton9, reinterpret_cast<LPARAM>(&rc)));
  const int y = (rc.top + rc.bottom) / 2;
  form_->Show();
  MenuCloser closer;
  for (int fromRight : {1, 7, 12, 13, 14, 15, 20, 40}) {
    SCOPED_TRACE("pressed " + std::to_string(fromRight) + " pixels from the right edge");
    const bool arrow = fromRight <= 14;
    SendMessageA(Form(), WM_COMMAND, ids::ToolButton7, reinterpret_cast<LPARAM>(bar));
    ASSERT_EQ(SendMessageA(pages, TCM_GETCURSEL, 0, 0), 0);
    const int menusBefore = closer.Opened();
    const LPARAM at = MAKELPARAM(rc.right - fromRight, y);
    // The menu's own loop runs inside the press until the closer ends it.
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(bar, WM_LBUTTONUP, 0, at);
    test::Pump(20);
    EXPECT_EQ(closer.Opened() - menusBefore, arrow ? 1 : 0) << "the log menu";
    EXPECT_EQ(SendMessageA(pages, TCM_GETCURSEL, 0, 0), arrow ? 0 : 1) << "the button's click";
  }
}

// While the error report waits for its answer, a close from the taskbar button (or one posted
// before the report opened) does not open the exit question over it.
TEST_F(Form1Test, NoExitQuestionOverAnUnansweredErrorReport) {
  Application& app = Application::Instance();
  HWND bar = GetDlgItem(Form(), ids::ToolBar1);
  HWND pages = GetDlgItem(Form(), ids::PageControl1);
  form_->Show();
  SendMessageA(Form(), WM_COMMAND, ids::ToolButton9, reinterpret_cast<LPARAM>(bar));

  int questions = 0;
  bool markerSeen = false;
  test::BoxWatcher watcher(app.Title(), [&](HWND report) {
    DWORD_PTR ignored = 0;
    // The taskbar button's close, to the window that carries the button, then a close that
    // was already on its way to the main window, then a marker to know both were handled.
    SendMessageTimeoutA(app.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_NORMAL, 5000, &ignored);
    PostMessageA(Form(), WM_CLOSE, 0, 0);
    PostMessageA(Form(), WM_COMMAND, ids::ToolButton7, reinterpret_cast<LPARAM>(bar));
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 5000) {
      if (HWND question = test::WaitForDialog("退出", 50)) {
        ++questions;
        PostMessageA(question, WM_COMMAND, IDNO, 0);
        test::WaitGone(question);
        continue;
      }
      DWORD_PTR page = 1;
      SendMessageTimeoutA(pages, TCM_GETCURSEL, 0, 0, SMTO_NORMAL, 1000, &page);
      if (page == 0) {
        markerSeen = true;
        if (!test::WaitForDialog("退出", 300)) break;
      }
    }
    PostMessageA(report, WM_COMMAND, IDOK, 0);
  });
  app.ShowException(AppError("Stream write error"));
  watcher.Join();
  EXPECT_TRUE(markerSeen) << "the messages sent while the report was open were never handled";
  EXPECT_EQ(questions, 0) << "the exit question opened over the error report";
  EXPECT_TRUE(IsWindow(Form()));
  SendMessageA(Form(), WM_COMMAND, ids::ToolButton9, reinterpret_cast<LPARAM>(bar));
}

}  // namespace
}  // namespace dorvane
