// The main window as made: every control of the design at its place, with its identifier,
// text and settings, read back from the real window.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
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

}  // namespace
}  // namespace dorvane
