// The main window as made: every control of the design at its place, with its identifier,
// text and settings, read back from the real window.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>
#include <string>

#include "control_ids.h"
#include "../../resources/resource_ids.h"
#include "dpi.h"
#include "form_fixture.h"
#include "module_path.h"
#include "taskbar_preview.h"
#include "tray_icon.h"
#include "test_support.h"
#include "unit1.h"

namespace dorvane {
namespace {

class Form1Test : public test::FormFixture {};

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

// Every control of the design, with its place at 96 dpi.
const struct DesignControl {
  int parent;  // 0 the window itself
  int id;
  const char* className;
  int x, y, width, height;
  const char* text;  // nullptr: not checked
} kControls[] = {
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

TEST_F(Form1Test, EveryControlAtItsPlace) {
  for (const auto& c : kControls) {
    HWND hwnd = Item(c.parent, c.id);
    ASSERT_TRUE(hwnd) << c.id;
    EXPECT_EQ(test::ClassName(hwnd), c.className) << c.id;
    RECT rc = HwndRectInParent(hwnd);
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

// The toolbar's buttons and separators in order, with their sizes at 96 dpi.
const struct ToolButtonDesign {
  int index;
  int command;  // 0 for separators
  int width;
  int height;
  int image;
} kToolButtons[] = {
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

TEST_F(Form1Test, ToolbarButtons) {
  HWND bar = GetDlgItem(Form(), ids::ToolBar1);
  ASSERT_EQ(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0), 10);
  for (const auto& b : kToolButtons) {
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

// The toolbar's pictures are drawn at one size for each display scale; between the drawn sizes
// (28 at 175 %) the next smaller one.
const struct {
  int dpi;
  int size;
  int bitmap;
} kDrawnPictures[] = {
    {96, 16, IDB_TOOLBAR},     {120, 20, IDB_TOOLBAR_20}, {144, 24, IDB_TOOLBAR_24},
    {168, 24, IDB_TOOLBAR_24}, {192, 32, IDB_TOOLBAR_32},
};

// A design size at `dpi`: the 96-dpi value times the scale, give or take a pixel of rounding.
void ExpectScaled(LRESULT actual, int design, int dpi, const std::string& what) {
  EXPECT_NEAR(static_cast<double>(actual), design * dpi / 96.0, 1.0) << what;
}

// A label's text on one line in the label's own font.
int TextWidth(HWND label) {
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
  RECT rc{};
  DrawTextA(dc, test::WindowText(label).c_str(), -1, &rc,
            DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  return rc.right - rc.left;
}

// Every picture of the toolbar's image list, drawn on white, is the strip drawn for its size:
// the strip's colour where it is not the transparent magenta, white where it is.
void ExpectPicturesOfStrip(HIMAGELIST images, int bitmap, int size) {
  auto strip = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(bitmap),
                                               IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(strip, nullptr);
  HDC screen = GetDC(nullptr);
  HDC stripDc = CreateCompatibleDC(screen);
  HDC canvasDc = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, size, size);
  HGDIOBJ oldStrip = SelectObject(stripDc, strip);
  HGDIOBJ oldCanvas = SelectObject(canvasDc, canvas);
  int differing = 0;
  for (int image = 0; image < 8; ++image) {
    RECT all{0, 0, size, size};
    FillRect(canvasDc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ImageList_Draw(images, image, canvasDc, 0, 0, ILD_NORMAL);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        COLORREF drawn = GetPixel(stripDc, image * size + x, y);
        if (drawn == RGB(255, 0, 255)) drawn = RGB(255, 255, 255);
        if (GetPixel(canvasDc, x, y) != drawn) ++differing;
      }
    }
  }
  SelectObject(canvasDc, oldCanvas);
  SelectObject(stripDc, oldStrip);
  DeleteObject(canvas);
  DeleteObject(strip);
  DeleteDC(canvasDc);
  DeleteDC(stripDc);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(differing, 0) << "pixels of the toolbar's pictures that are not the drawn " << size
                          << "-pixel ones";
}

// The window as the design gives it, scaled to `dpi`: client area, every control's place and
// font, the lists' rows, the toolbar's buttons and pictures, the spin field's arrows, and the
// notification-area icon `tray` holds.
void ExpectLaidOutAt(HWND form, const TrayIcon& tray, int dpi) {
  SCOPED_TRACE(std::to_string(dpi) + " dpi");
  auto item = [form](int parent, int id) {
    HWND p = form;
    if (parent == ids::GroupBox1) p = GetDlgItem(form, ids::GroupBox1);
    if (parent == ids::TabSheet1 || parent == ids::TabSheet2) {
      p = GetDlgItem(GetDlgItem(form, ids::PageControl1), parent);
    }
    return GetDlgItem(p, id);
  };
  RECT client;
  GetClientRect(form, &client);
  ExpectScaled(client.right, 327, dpi, "client width");
  ExpectScaled(client.bottom, 453, dpi, "client height");
  for (const auto& c : kControls) {
    HWND hwnd = item(c.parent, c.id);
    ASSERT_TRUE(hwnd) << c.id;
    const RECT rc = HwndRectInParent(hwnd);
    const std::string name = "control " + std::to_string(c.id);
    ExpectScaled(rc.left, c.x, dpi, name + " left");
    ExpectScaled(rc.top, c.y, dpi, name + " top");
    const int width = rc.right - rc.left;
    if (std::string(c.className) == "Static" && width > MulDiv(c.width, dpi, 96) + 1) {
      // A label whose text the scaled font makes wider than its scaled width is exactly as
      // wide as the text.
      EXPECT_EQ(width, TextWidth(hwnd)) << name << " width, widened for its text";
    } else {
      ExpectScaled(width, c.width, dpi, name + " width");
    }
    ExpectScaled(rc.bottom - rc.top, c.height, dpi, name + " height");
    ExpectScaled(test::FontHeight(hwnd), c.id == ids::Panel2 ? 20 : 12, dpi, name + " font");
  }
  for (int id : {ids::ListBox1, ids::ListBox2, ids::ListBox3}) {
    HWND list = item(id == ids::ListBox3 ? ids::TabSheet2 : ids::GroupBox1, id);
    ExpectScaled(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), 12, dpi,
                 "rows of list " + std::to_string(id));
  }
  HWND arrows = GetDlgItem(item(ids::TabSheet1, ids::SpinEdit1), ids::SpinEdit1Arrows);
  ExpectScaled(HwndRectInParent(arrows).right - HwndRectInParent(arrows).left, 15, dpi,
               "spin arrows' width");

  HWND bar = GetDlgItem(form, ids::ToolBar1);
  ASSERT_EQ(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0), 10);
  for (const auto& b : kToolButtons) {
    RECT rc{};
    SendMessageA(bar, TB_GETITEMRECT, static_cast<WPARAM>(b.index), reinterpret_cast<LPARAM>(&rc));
    const std::string name = "toolbar item " + std::to_string(b.index);
    ExpectScaled(rc.right - rc.left, b.width, dpi, name + " width");
    if (b.command != 0) ExpectScaled(rc.bottom - rc.top, b.height, dpi, name + " height");
  }
  const auto* drawn = std::find_if(std::begin(kDrawnPictures), std::end(kDrawnPictures),
                                   [dpi](const auto& d) { return d.dpi == dpi; });
  ASSERT_NE(drawn, std::end(kDrawnPictures)) << "no pictures are drawn for this scale";
  auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(bar, TB_GETIMAGELIST, 0, 0));
  int width = 0, height = 0;
  ASSERT_TRUE(ImageList_GetIconSize(images, &width, &height));
  EXPECT_EQ(width, drawn->size);
  EXPECT_EQ(height, drawn->size);
  ExpectPicturesOfStrip(images, drawn->bitmap, drawn->size);

  // The notification area's icon is the small icon of the taskbar's scale, whatever the
  // window's; under Wine every monitor, the taskbar's too, has the system's dpi.
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(tray.Record().hIcon, &info));
  BITMAP mask{};
  GetObjectA(info.hbmMask, sizeof mask, &mask);
  EXPECT_EQ(mask.bmWidth, SystemMetricAt(SM_CXSMICON, SystemDpi())) << "the notification icon";
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
}

DISPLAY_SCALE_TEST_F(Form1Test, LaidOutAtTheDisplayScale) {
  const int dpi = SystemDpi();
  if (const int expected = test::ExpectedSystemDpi()) {
    ASSERT_EQ(dpi, expected) << "the run's display scale did not take";
  }
  EXPECT_EQ(form_->Dpi(), dpi);
  form_->Show();  // adds the notification icon
  ExpectLaidOutAt(Form(), form_->Tray(), dpi);
  SendMessageA(Form(), ids::kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
  form_->Tray().Remove();
}

// Moving to a monitor of another scale: Windows sends WM_DPICHANGED with the new dpi and a
// suggested rectangle. Wine has one dpi for every monitor and never sends it; the message is
// sent here the way Windows would, with a rectangle that holds the scaled client area inside
// the frame the window has now.
DISPLAY_SCALE_TEST_F(Form1Test, ADisplayScaleChangeLaysTheWindowOutAgain) {
  const int system = SystemDpi();
  ASSERT_EQ(form_->Dpi(), system);
  form_->Show();  // adds the notification icon
  for (int dpi : {120, 144, 168, 192, 96, system}) {
    RECT window;
    GetWindowRect(Form(), &window);
    RECT frame{0, 0, MulDiv(327, dpi, 96), MulDiv(453, dpi, 96)};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(Form(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(Form(), GWL_EXSTYLE)));
    RECT suggested{window.left, window.top, window.left + frame.right - frame.left,
                   window.top + frame.bottom - frame.top};
    SendMessageA(Form(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT now;
    GetWindowRect(Form(), &now);
    EXPECT_TRUE(EqualRect(&now, &suggested)) << "the suggested rectangle was not taken at " << dpi;
    ExpectLaidOutAt(Form(), form_->Tray(), dpi);
  }
  SendMessageA(Form(), ids::kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
  form_->Tray().Remove();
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
  form_->Tray().Remove();
}

// Runs everything posted so far through the program's own message loop (its dialog navigation
// included) and returns once the queue is empty.
void RunPosted() {
  PostQuitMessage(0);
  Application::Instance().Run();
}

// The keyboard state the program reads while a key's messages are handled: Shift held or not,
// Ctrl held or not, Alt up.
class ShiftState {
 public:
  explicit ShiftState(bool held, bool ctrlHeld = false) {
    GetKeyboardState(saved_);
    BYTE now[256];
    memcpy(now, saved_, sizeof now);
    now[VK_MENU] = 0;
    now[VK_CONTROL] = ctrlHeld ? 0x80 : 0;
    now[VK_SHIFT] = held ? 0x80 : 0;
    SetKeyboardState(now);
  }
  ~ShiftState() { SetKeyboardState(saved_); }
  ShiftState(const ShiftState&) = delete;
  ShiftState& operator=(const ShiftState&) = delete;

 private:
  BYTE saved_[256];
};

// As a real key press arrives: the key-down and the character it makes are handled before the
// key comes up.
void PressKey(WPARAM key) {
  const HWND focus = GetFocus();
  const UINT scan = MapVirtualKeyA(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
  PostMessageA(focus, WM_KEYDOWN, key, static_cast<LPARAM>(1 | (scan << 16)));
  RunPosted();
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

void ShowPage(HWND form, int page) {
  SendMessageA(form, WM_COMMAND, page == 0 ? ids::ToolButton7 : ids::ToolButton9,
               reinterpret_cast<LPARAM>(GetDlgItem(form, ids::ToolBar1)));
}

void SetTextCaretAtEnd(HWND edit, const std::string& text) {
  SetWindowTextA(edit, text.c_str());
  SendMessageA(edit, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
}

// A typed character, delivered as Windows delivers it: posted to the focused control and taken
// through the program's own message loop (an ANSI loop, which hands a double-byte character on
// whole), or sent straight to the control, whose subclass procedure is a Unicode one.
enum class Way { MessageLoop, StraightToTheControl };

void TypeChar(HWND control, wchar_t code, Way way) {
  if (way == Way::StraightToTheControl) {
    SendMessageW(control, WM_CHAR, code, 1);
    return;
  }
  SetFocus(control);
  PostMessageW(control, WM_CHAR, code, 1);
  RunPosted();
}

// Answers every box of this process with `caption` that opens while it runs, and counts them:
// an address added by mistake may bring up the warning about too many addresses.
class BoxCloser {
 public:
  explicit BoxCloser(std::string caption)
      : caption_(std::move(caption)), thread_([this] {
          while (!stop_) {
            if (HWND box = test::WaitForDialog(caption_, 20)) {
              ++opened_;
              PostMessageA(box, WM_COMMAND, IDOK, 0);
              test::WaitGone(box);
            }
          }
        }) {}
  ~BoxCloser() {
    stop_ = true;
    thread_.join();
  }
  int Opened() const { return opened_; }

 private:
  std::string caption_;
  std::atomic<bool> stop_{false};
  std::atomic<int> opened_{0};
  std::thread thread_;
};

// An input method's characters arrive as whole UTF-16 codes. Whatever their low byte says (CR
// for 不 and č, "-" for 中, control codes for the full-width digits), the address field adds
// only on a real Enter and the interval field takes only ASCII digits, signs, the decimal
// separator and editing keys.
TEST_F(Form1Test, InputMethodCharactersAreTakenWholeNotByTheirLowByte) {
  static const struct {
    const char* name;
    wchar_t code;
  } chars[] = {
      {"不", 0x4E0D},           {"中", 0x4E2D},           {"full-width 5", 0xFF15},
      {"full-width 0", 0xFF10}, {"c with caron", 0x010D}, {"c with circumflex", 0x0109},
  };
  form_->Show();
  ShowPage(Form(), 0);
  HWND edit = Item(ids::TabSheet1, ids::Edit1);
  HWND spin = Item(ids::TabSheet1, ids::SpinEdit1);
  HWND urls = Item(ids::GroupBox1, ids::ListBox1);
  const std::string spinBefore = test::WindowText(spin);
  BoxCloser warnings(Application::Instance().Title());
  for (Way way : {Way::MessageLoop, Way::StraightToTheControl}) {
    for (const auto& c : chars) {
      SCOPED_TRACE(std::string(c.name) +
                   (way == Way::MessageLoop ? ", through the message loop" : ", to the control"));
      const LRESULT rows = SendMessageA(urls, LB_GETCOUNT, 0, 0);
      SetTextCaretAtEnd(edit, "127.0.0.1:9");
      TypeChar(edit, c.code, way);
      const std::string typed = test::WindowText(edit);
      EXPECT_GT(typed.size(), std::string("127.0.0.1:9").size()) << "the character never arrived";
      EXPECT_EQ(SendMessageA(urls, LB_GETCOUNT, 0, 0), rows) << "the field added an address";

      SetTextCaretAtEnd(spin, "15");
      TypeChar(spin, c.code, way);
      TypeChar(spin, L'7', way);  // arrives after it, so the refusal above has been made
      EXPECT_EQ(test::WindowText(spin), "157");
    }
  }
  // A real Enter still adds, whichever way it comes.
  for (Way way : {Way::MessageLoop, Way::StraightToTheControl}) {
    const LRESULT rows = SendMessageA(urls, LB_GETCOUNT, 0, 0);
    SetTextCaretAtEnd(edit, "127.0.0.1:9");
    TypeChar(edit, L'\r', way);
    EXPECT_EQ(SendMessageA(urls, LB_GETCOUNT, 0, 0), rows + 1);
    EXPECT_EQ(test::WindowText(edit), "");
  }
  EXPECT_EQ(warnings.Opened(), 0) << "addresses were added by mistake";
  SetWindowTextA(spin, spinBefore.c_str());
  EnableWindow(Item(ids::TabSheet1, ids::Button1), FALSE);
  ShowPage(Form(), 1);
}

// Tab onto 添加 or 应用, then Enter clicks it as Space does: the focused button is the default
// one.
TEST_F(Form1Test, EnterOnAButtonReachedWithTabClicksIt) {
  const std::string settings = ProgramDirectory() + "SetUp.ini";
  const bool hadSettings = GetFileAttributesA(settings.c_str()) != INVALID_FILE_ATTRIBUTES;
  const std::string settingsBefore = hadSettings ? test::ReadBytes(settings) : "";
  static const struct {
    const char* name;
    int button;
    WPARAM key;
  } cases[] = {
      {"添加, Enter", ids::Button2, VK_RETURN},
      {"添加, Space", ids::Button2, VK_SPACE},
      {"应用, Enter", ids::Button1, VK_RETURN},
      {"应用, Space", ids::Button1, VK_SPACE},
  };
  HWND edit = Item(ids::TabSheet1, ids::Edit1);
  HWND spin = Item(ids::TabSheet1, ids::SpinEdit1);
  HWND apply = Item(ids::TabSheet1, ids::Button1);
  HWND urls = Item(ids::GroupBox1, ids::ListBox1);
  HWND pages = GetDlgItem(Form(), ids::PageControl1);
  const std::string interval = test::WindowText(spin);
  form_->Show();
  ShiftState noShift(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowPage(Form(), 0);
    const LRESULT rows = SendMessageA(urls, LB_GETCOUNT, 0, 0);
    if (c.button == ids::Button2) {
      SetWindowTextA(edit, "127.0.0.1:9");
      SetFocus(edit);
    } else {
      // A change enables Apply.
      SetWindowTextA(spin, test::WindowText(spin) == "20" ? "30" : "20");
      ASSERT_TRUE(IsWindowEnabled(apply));
      SetFocus(spin);
    }
    PressKey(VK_TAB);
    ASSERT_EQ(GetFocus(), Item(ids::TabSheet1, c.button));
    PressKey(c.key);
    if (c.button == ids::Button2) {
      EXPECT_EQ(SendMessageA(urls, LB_GETCOUNT, 0, 0), rows + 1) << "no address added";
      EXPECT_EQ(test::WindowText(edit), "");
    } else {
      EXPECT_FALSE(IsWindowEnabled(apply)) << "Apply did not run";
      EXPECT_EQ(SendMessageA(pages, TCM_GETCURSEL, 0, 0), 1) << "Apply shows the log page";
    }
  }
  SetWindowTextA(spin, interval.c_str());
  EnableWindow(apply, FALSE);
  if (hadSettings) {
    test::WriteBytes(settings, settingsBefore);
  } else {
    DeleteFileA(settings.c_str());
  }
  ShowPage(Form(), 1);
}

// Ctrl+Tab outside the page control moves the focus as Tab does, Ctrl+Shift+Tab as Shift+Tab;
// inside it, they switch pages.
TEST_F(Form1Test, CtrlTabMovesLikeTabOutsideThePagesAndSwitchesPagesInside) {
  HWND tabs = GetDlgItem(Form(), ids::PageControl1);
  HWND edit = Item(ids::TabSheet1, ids::Edit1);
  HWND log = Item(ids::TabSheet2, ids::ListBox3);
  HWND urls = Item(ids::GroupBox1, ids::ListBox1);
  HWND statuses = Item(ids::GroupBox1, ids::ListBox2);
  const struct {
    const char* name;
    int page;
    HWND from;
    bool shift;
    HWND focusAfter;
    int pageAfter;
  } cases[] = {
      {"Ctrl+Tab, address list", 1, urls, false, statuses, 1},
      {"Ctrl+Tab, status list", 1, statuses, false, tabs, 1},
      {"Ctrl+Tab, status list, settings page", 0, statuses, false, tabs, 0},
      {"Ctrl+Shift+Tab, status list", 1, statuses, true, urls, 1},
      {"Ctrl+Shift+Tab, address list", 1, urls, true, log, 1},
      {"Ctrl+Tab, tabs", 1, tabs, false, tabs, 0},
      {"Ctrl+Shift+Tab, tabs", 0, tabs, true, tabs, 1},
      {"Ctrl+Tab, address field", 0, edit, false, log, 1},
      {"Ctrl+Tab, log list", 1, log, false, edit, 0},
  };
  form_->Show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowPage(Form(), c.page);
    SetFocus(c.from);
    ASSERT_EQ(GetFocus(), c.from);
    ShiftState keys(c.shift, true);
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), c.focusAfter);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), c.pageAfter);
  }
  ShowPage(Form(), 1);
}

// A right press on the icon shows the window in front of the others, with the focus where the
// user left it before a left press put the window away.
TEST_F(Form1Test, ARightPressOnTheIconGivesBackTheFocusAndTheFront) {
  HWND tabs = GetDlgItem(Form(), ids::PageControl1);
  const struct {
    const char* name;
    int page;
    HWND focus;
  } cases[] = {
      {"address field", 0, Item(ids::TabSheet1, ids::Edit1)},
      {"interval field", 0, Item(ids::TabSheet1, ids::SpinEdit1)},
      {"address list", 1, Item(ids::GroupBox1, ids::ListBox1)},
      {"log list", 1, Item(ids::TabSheet2, ids::ListBox3)},
      {"tabs", 0, tabs},
  };
  // Another program's window in front while ours is away.
  HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10,
                               200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  form_->Show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetForegroundWindow(Form());
    ShowPage(Form(), c.page);
    SetFocus(c.focus);
    ASSERT_EQ(GetFocus(), c.focus);
    SendMessageA(Form(), ids::kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
    ASSERT_FALSE(IsWindowVisible(Form()));
    SetForegroundWindow(other);
    ASSERT_EQ(GetForegroundWindow(), other);
    SendMessageA(Form(), ids::kTrayCallbackMessage, 1, WM_RBUTTONDOWN);
    EXPECT_TRUE(IsWindowVisible(Form()));
    EXPECT_EQ(GetForegroundWindow(), Form());
    EXPECT_EQ(GetFocus(), c.focus);
  }
  DestroyWindow(other);
  ShowPage(Form(), 1);
}

// The common controls draw with the system's colours as they were when they last heard of them;
// the window passes a change on to each of them.
std::vector<HWND> g_colourChanged;
LRESULT CALLBACK WatchColours(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR) {
  if (m == WM_SYSCOLORCHANGE) g_colourChanged.push_back(h);
  return DefSubclassProc(h, m, w, l);
}

TEST_F(Form1Test, ASystemColourChangeReachesTheCommonControls) {
  HWND spin = Item(ids::TabSheet1, ids::SpinEdit1);
  const struct {
    const char* name;
    HWND control;
  } controls[] = {
      {"toolbar", GetDlgItem(Form(), ids::ToolBar1)},
      {"tab control", GetDlgItem(Form(), ids::PageControl1)},
      {"spin arrows", FindWindowExA(spin, nullptr, UPDOWN_CLASSA, nullptr)},
  };
  for (const auto& c : controls) {
    ASSERT_NE(c.control, nullptr) << c.name;
    SetWindowSubclass(c.control, WatchColours, 0x5C, 0);
  }
  g_colourChanged.clear();
  SendMessageA(Form(), WM_SYSCOLORCHANGE, 0, 0);
  for (const auto& c : controls) {
    EXPECT_EQ(std::count(g_colourChanged.begin(), g_colourChanged.end(), c.control), 1) << c.name;
    RemoveWindowSubclass(c.control, WatchColours, 0x5C);
  }
}

struct DialogCount {
  const std::string* caption;
  int count;
};

BOOL CALLBACK CountDialog(HWND hwnd, LPARAM lp) {
  auto* d = reinterpret_cast<DialogCount*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == GetCurrentProcessId() && IsWindowVisible(hwnd) && test::ClassName(hwnd) == "#32770" &&
      test::WindowText(hwnd) == *d->caption) {
    ++d->count;
  }
  return TRUE;
}

int DialogsCaptioned(const std::string& caption) {
  DialogCount d{&caption, 0};
  EnumWindows(CountDialog, reinterpret_cast<LPARAM>(&d));
  return d.count;
}

// The colour at `at` (in the window's own coordinates, frame included) of a picture made by
// WindowPicture at the window's full size.
COLORREF PictureColour(HBITMAP picture, POINT at) {
  DIBSECTION dib{};
  if (!GetObjectA(picture, sizeof dib, &dib) || !dib.dsBm.bmBits) return CLR_INVALID;
  const auto* row = static_cast<const BYTE*>(dib.dsBm.bmBits) + at.y * dib.dsBm.bmWidthBytes;
  const BYTE* pixel = row + at.x * 4;
  return RGB(pixel[2], pixel[1], pixel[0]);
}

// The taskbar button belongs to the hidden owner, so its thumbnail and the Alt+Tab card get a
// picture of the main window, fitted into the size the window manager asks for. Wine has no
// composition and never asks: the picture is made here as the answer makes it.
TEST_F(Form1Test, TheTaskbarPictureIsTheMainWindow) {
  form_->Show();
  RECT place;
  GetWindowRect(Form(), &place);
  const int width = place.right - place.left;
  const int height = place.bottom - place.top;
  const struct { int maxWidth, maxHeight; } cases[] = {{200, 120}, {120, 200}, {4000, 4000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.maxWidth) + " x " + std::to_string(c.maxHeight));
    HBITMAP picture = WindowPicture(Form(), c.maxWidth, c.maxHeight);
    ASSERT_NE(picture, nullptr);
    DIBSECTION dib{};
    ASSERT_TRUE(GetObjectA(picture, sizeof dib, &dib));
    const int w = dib.dsBm.bmWidth;
    const int h = dib.dsBm.bmHeight;
    EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
    EXPECT_LE(w, std::min(c.maxWidth, width));
    EXPECT_LE(h, std::min(c.maxHeight, height));
    EXPECT_TRUE(w == std::min(c.maxWidth, width) || h == std::min(c.maxHeight, height))
        << w << " x " << h << " does not fill the room";
    EXPECT_NEAR(static_cast<double>(w) / h, static_cast<double>(width) / height, 0.02);
    const auto* pixels = static_cast<const DWORD*>(dib.dsBm.bmBits);
    EXPECT_TRUE(std::all_of(pixels, pixels + w * h, [](DWORD p) { return (p >> 24) == 0xFF; }))
        << "a see-through pixel";
    if (w == width) {
      // The window's face where the design has no control, which a blank picture would not show.
      POINT origin{0, 0};
      ClientToScreen(Form(), &origin);
      EXPECT_EQ(PictureColour(picture, POINT{origin.x - place.left + 2,
                                             origin.y - place.top + Scale(75, form_->Dpi())}),
                GetSysColor(COLOR_BTNFACE));
    }
    DeleteObject(picture);
  }
}

// A shell that refuses every add until it has refused `refusalsLeft` of them, as a shell still
// busy at logon does; it holds the icon from the first add it takes.
struct RefusingShell {
  static inline int refusalsLeft = 0;
  static inline int adds = 0;
  static inline bool holds = false;
  static BOOL Notify(DWORD message, NOTIFYICONDATAA*) {
    switch (message) {
      case NIM_ADD:
        ++adds;
        if (refusalsLeft > 0) {
          --refusalsLeft;
          return FALSE;
        }
        holds = true;
        return TRUE;
      case NIM_DELETE:
        holds = false;
        return TRUE;
      default:
        return holds ? TRUE : FALSE;
    }
  }
};

// At logon the shell may refuse the icon while it is still starting, and no TaskbarCreated
// follows: the window asks again on a timer until the shell takes it. Wine's shell takes every
// add, so a stand-in refuses.
TEST_F(Form1Test, ARefusedTrayIconIsAskedForAgain) {
  form_->Show();
  SendMessageA(Form(), ids::kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
  RefusingShell::refusalsLeft = 2;
  RefusingShell::adds = 0;
  RefusingShell::holds = false;
  SetShellNotify(&RefusingShell::Notify);
  SendMessageA(Form(), ids::kTrayCallbackMessage, 1, WM_RBUTTONDOWN);
  EXPECT_EQ(RefusingShell::adds, 1);
  const DWORD start = GetTickCount();
  while (!RefusingShell::holds && GetTickCount() - start < 4 * kTrayRetryMilliseconds) {
    test::Pump(50);
  }
  SetShellNotify(nullptr);
  EXPECT_TRUE(RefusingShell::holds) << "the icon was not asked for again";
  EXPECT_EQ(RefusingShell::adds, 3);
}

// Windows asks whether the session may end while one of our boxes waits for an answer: the
// program saves both lists and refuses at once, without stacking an exit question on the box,
// and the box stays.
TEST_F(Form1Test, AtShutDownNoExitQuestionStacksOnAnOpenBox) {
  Application& app = Application::Instance();
  // The refusal saves both lists first.
  const std::string logFile = ProgramDirectory() + "LogList.dat";
  const bool hadLogFile = GetFileAttributesA(logFile.c_str()) != INVALID_FILE_ATTRIBUTES;
  const struct {
    const char* name;
    std::string caption;
    WPARAM answer;  // what closes the box afterwards
  } cases[] = {
      {"the error report", app.Title(), IDOK},
      {"the exit question", "退出", IDNO},
  };
  form_->Show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool answered = false;
    DWORD_PTR mayEnd = TRUE;
    int boxes = -1;
    bool boxStayed = false;
    bool logSaved = false;
    DeleteFileA(logFile.c_str());
    std::thread windows([&] {
      HWND box = test::WaitForDialog(c.caption);
      if (!box) return;
      answered = SendMessageTimeoutA(Form(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                     5000, &mayEnd) != 0;
      logSaved = GetFileAttributesA(logFile.c_str()) != INVALID_FILE_ATTRIBUTES;
      boxes = DialogsCaptioned("退出") + (c.caption == "退出" ? 0 : DialogsCaptioned(c.caption));
      // A question that did open over the box is answered, so the test can go on.
      if (HWND question = GetLastActivePopup(box); question != box) {
        PostMessageA(question, WM_COMMAND, IDNO, 0);
        test::WaitGone(question);
      }
      if (answered && !mayEnd) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(Form(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000,
                            &ignored);
      }
      boxStayed = IsWindow(box) && IsWindowVisible(box);
      PostMessageA(box, WM_COMMAND, c.answer, 0);
    });
    if (c.caption == "退出") {
      SendMessageA(Form(), WM_CLOSE, 0, 0);
    } else {
      app.ShowException(AppError("Stream write error"));
    }
    windows.join();
    ASSERT_TRUE(answered) << "the program did not answer within 5 s";
    EXPECT_EQ(mayEnd, FALSE) << "the session may not end under an unanswered box";
    EXPECT_EQ(boxes, 1) << "a second box opened over the first";
    EXPECT_TRUE(boxStayed);
    EXPECT_TRUE(logSaved) << "the refusal did not save the log first";
    EXPECT_TRUE(IsWindow(Form()));
  }
  if (!hadLogFile) DeleteFileA(logFile.c_str());
}

// A shell that takes every call and keeps the adds and removals of the icon.
struct RecordingShell {
  static inline std::vector<std::string> calls;
  static BOOL Notify(DWORD message, NOTIFYICONDATAA*) {
    if (message == NIM_ADD) calls.push_back("add");
    if (message == NIM_DELETE) calls.push_back("delete");
    return TRUE;
  }
};

// The icon goes when a close is allowed, and comes back when the session goes on after all;
// a close the user refuses leaves it alone. (Yes to the session's question ends the program by
// itself: check_pass_test.cpp runs it in a process of its own.)
TEST_F(Form1Test, TheCloseHandlersTakeTheIconAwayAndGiveItBack) {
  const std::string logFile = ProgramDirectory() + "LogList.dat";
  const bool hadLogFile = GetFileAttributesA(logFile.c_str()) != INVALID_FILE_ATTRIBUTES;
  const struct {
    const char* name;
    DWORD how;      // the session query's lParam
    WPARAM answer;  // the exit question's answer; 0: no question is asked
    LRESULT mayEnd;
    std::vector<std::string> atQuery;    // what the icon went through up to the answer
    std::vector<std::string> atCallOff;  // and when the session went on after all
  } cases[] = {
      {"nobody to answer", ENDSESSION_CLOSEAPP, 0, TRUE, {"delete"}, {"add"}},
      {"No", ENDSESSION_LOGOFF, IDNO, FALSE, {}, {}},
  };
  form_->Show();
  SetShellNotify(&RecordingShell::Notify);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingShell::calls.clear();
    bool asked = false;
    std::thread user([&] {
      if (c.answer == 0) return;
      HWND question = test::WaitForDialog("退出");
      if (!question) return;
      asked = true;
      PostMessageA(question, WM_COMMAND, c.answer, 0);
    });
    const LRESULT mayEnd = SendMessageA(Form(), WM_QUERYENDSESSION, 0, static_cast<LPARAM>(c.how));
    user.join();
    EXPECT_EQ(asked, c.answer != 0);
    EXPECT_EQ(mayEnd, c.mayEnd);
    EXPECT_EQ(RecordingShell::calls, c.atQuery);
    EXPECT_EQ(form_->Tray().Wanted(), c.atQuery.empty());

    RecordingShell::calls.clear();
    SendMessageA(Form(), WM_ENDSESSION, FALSE, static_cast<LPARAM>(c.how));
    EXPECT_EQ(RecordingShell::calls, c.atCallOff);
    EXPECT_TRUE(form_->Tray().Wanted());
  }
  // The user refuses a close of the window: the icon stays.
  RecordingShell::calls.clear();
  std::thread user([] {
    if (HWND question = test::WaitForDialog("退出")) PostMessageA(question, WM_COMMAND, IDNO, 0);
  });
  SendMessageA(Form(), WM_CLOSE, 0, 0);
  user.join();
  EXPECT_TRUE(IsWindow(Form()));
  EXPECT_TRUE(RecordingShell::calls.empty());
  EXPECT_TRUE(form_->Tray().Wanted());
  SetShellNotify(nullptr);
  if (!hadLogFile) DeleteFileA(logFile.c_str());
}

// 应用 is enabled by an edit of the interval and disabled once the interval is stored; a store
// that fails leaves it enabled for the user to try again.
TEST_F(Form1Test, ApplyIsEnabledByAnEditAndDisabledOnlyByAStoredInterval) {
  Application& app = Application::Instance();
  const std::string settings = ProgramDirectory() + "SetUp.ini";
  const bool hadSettings = GetFileAttributesA(settings.c_str()) != INVALID_FILE_ATTRIBUTES;
  std::string savedSettings;
  if (hadSettings) savedSettings = test::ReadBytes(settings);
  HWND apply = Item(ids::TabSheet1, ids::Button1);
  HWND field = Item(ids::TabSheet1, ids::SpinEdit1);
  const struct {
    const char* name;
    const char* typed;  // the interval typed, other than what the field shows
    bool writable;      // the settings file can be written
    bool reported;
    bool applyAfter;
  } cases[] = {
      {"the settings file cannot be written", "25", false, true, true},
      {"stored", "30", true, false, false},
  };
  form_->Show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(settings.c_str());
    if (!c.writable) {
      ASSERT_TRUE(CreateDirectoryA(settings.c_str(), nullptr));
    }
    EnableWindow(apply, FALSE);
    SetWindowTextA(field, c.typed);
    EXPECT_TRUE(IsWindowEnabled(apply)) << "an edit did not enable 应用";
    bool reported = false;
    std::thread user([&] {
      if (c.writable) return;
      HWND box = test::WaitForDialog(app.Title());
      if (!box) return;
      reported = true;
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    SendMessageA(Form(), WM_COMMAND, MAKEWPARAM(ids::Button1, BN_CLICKED),
                 reinterpret_cast<LPARAM>(apply));
    user.join();
    if (!c.writable) RemoveDirectoryA(settings.c_str());
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(IsWindowEnabled(apply) != FALSE, c.applyAfter);
  }
  DeleteFileA(settings.c_str());
  if (hadSettings) test::WriteBytes(settings, savedSettings);
}

}  // namespace
}  // namespace dorvane
