// The About box as a real window: its texts read back from its child windows, and its modal
// loop driven by posted keys and clicks while it waits for the user.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "about.h"
#include "control_ids.h"
#include "dpi.h"
#include "test_support.h"
#include "window.h"

namespace dorvane {
namespace {

std::string Text(HWND hwnd) {
  std::string text(static_cast<size_t>(GetWindowTextLengthA(hwnd)) + 1, '\0');
  text.resize(
      static_cast<size_t>(GetWindowTextA(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

HWND Item(const TAboutBox& box, int id) { return GetDlgItem(box.Handle(), id); }

// Runs ShowModal while `steps` run one by one from a thread timer, which the box's own modal
// loop dispatches. A box the steps left open is closed after the last one, so a box that failed
// to close still lets the test end; `closedBySteps` says whether the steps closed it themselves.
struct ModalScript {
  std::vector<std::function<void()>> steps;
  size_t next = 0;
  bool closedBySteps = true;
  HWND box = nullptr;
  UINT_PTR timer = 0;

  static ModalScript*& Current() {
    static ModalScript* current = nullptr;
    return current;
  }

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    ModalScript& s = *Current();
    if (s.next < s.steps.size()) {
      s.steps[s.next++]();
      return;
    }
    KillTimer(nullptr, s.timer);
    s.closedBySteps = false;
    PostMessageA(GetDlgItem(s.box, ids::AboutOKButton), BM_CLICK, 0, 0);
  }

  void Run(TAboutBox& about, HWND owner) {
    box = about.Handle();
    Current() = this;
    timer = SetTimer(nullptr, 0, 30, &Tick);
    about.ShowModal(owner);
    KillTimer(nullptr, timer);
    Current() = nullptr;
  }
};

class AboutBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  void TearDown() override { DestroyWindow(owner_); }

  HWND owner_ = nullptr;
};

constexpr const char* kNotes[] = {
    "背景：",
    "    鉴于需要监控网站通行情况，特此制作。",
    "",
    "功能：",
    "    检测列表中网络地址是否正常连接，若异常将",
    "记录提示；列表中所有地址均不可访问时，本程序",
    "即视为本机网络断开，因此请于地址列表中保存一",
    "稳定地址！切记！",
    "",
    "操作：",
    "    将待检测地址添加到列表中，设置检测间隔时",
    "间。日志文件将记录网络通断、软件启动关闭、时",
    "间设置等操作，可以保存、清除！",
    "    启动软件后鼠标左击状态区图标隐藏窗口，右",
    "击状态区图标显示窗口。",
};

TEST_F(AboutBoxTest, TextsReadBackFromTheChildWindows) {
  TAboutBox about;
  HWND box = about.Handle();
  char cls[32] = {};
  GetClassNameA(box, cls, sizeof(cls));
  EXPECT_STREQ(cls, "TAboutBox");
  EXPECT_EQ(Text(box), "About");
  EXPECT_EQ(Text(Item(about, ids::AboutOKButton)), "关闭");
  EXPECT_EQ(Text(Item(about, ids::AboutProductName)), "Dorvane原创软件");

  std::string expected = kNotes[0];
  for (size_t i = 1; i < std::size(kNotes); ++i) expected += std::string("\r\n") + kNotes[i];
  EXPECT_EQ(Text(Item(about, ids::AboutMemo1)), expected);
  EXPECT_FALSE(IsWindowVisible(box)) << "created hidden";
}

// The box's controls at 96 dpi.
const struct {
  int id;
  RECT place;      // left, top, right, bottom in the box's client area
  int fontHeight;  // 0: shows no text
} kPlaces[] = {
    {ids::AboutPanel1, {8, 8, 8 + 309, 8 + 257}, 0},
    {ids::AboutProductName, {24, 24, 24 + 128, 24 + 23}, 16},
    {ids::AboutMemo1, {20, 56, 20 + 289, 56 + 193}, 12},
    {ids::AboutOKButton, {123, 280, 123 + 75, 280 + 21}, 12},
};

// A control's rectangle in the box's client area.
RECT PlaceInBox(const TAboutBox& about, int id) {
  RECT r;
  GetWindowRect(Item(about, id), &r);
  MapWindowPoints(nullptr, about.Handle(), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST_F(AboutBoxTest, LayoutAndStyles) {
  TAboutBox about;
  HWND box = about.Handle();
  RECT client;
  GetClientRect(box, &client);
  EXPECT_EQ(client.right, 323);
  EXPECT_EQ(client.bottom, 311);

  LONG style = GetWindowLongA(box, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));

  for (const auto& c : kPlaces) {
    ASSERT_NE(Item(about, c.id), nullptr) << c.id;
    const RECT r = PlaceInBox(about, c.id);
    EXPECT_EQ(r.left, c.place.left) << c.id;
    EXPECT_EQ(r.top, c.place.top) << c.id;
    EXPECT_EQ(r.right, c.place.right) << c.id;
    EXPECT_EQ(r.bottom, c.place.bottom) << c.id;
  }

  LONG memo = GetWindowLongA(Item(about, ids::AboutMemo1), GWL_STYLE);
  EXPECT_TRUE(memo & ES_MULTILINE);
  EXPECT_TRUE(memo & ES_READONLY);
  EXPECT_TRUE(memo & WS_VSCROLL);
  EXPECT_FALSE(memo & (ES_WANTRETURN | ES_AUTOHSCROLL | WS_HSCROLL)) << "lines wrap";
  LONG button = GetWindowLongA(Item(about, ids::AboutOKButton), GWL_STYLE);
  EXPECT_EQ(button & BS_TYPEMASK, BS_DEFPUSHBUTTON);
}

// The box as the design gives it, scaled to `dpi` (give or take a pixel of rounding): client
// area, every control's place and its font.
void ExpectBoxLaidOutAt(const TAboutBox& about, int dpi) {
  SCOPED_TRACE(std::to_string(dpi) + " dpi");
  auto expectNear = [dpi](long actual, long design, const std::string& what) {
    EXPECT_NEAR(static_cast<double>(actual), static_cast<double>(design) * dpi / 96.0, 1.0) << what;
  };
  HWND box = about.Handle();
  RECT client;
  GetClientRect(box, &client);
  expectNear(client.right, 323, "client width");
  expectNear(client.bottom, 311, "client height");
  for (const auto& c : kPlaces) {
    HWND item = Item(about, c.id);
    ASSERT_NE(item, nullptr) << c.id;
    const RECT r = PlaceInBox(about, c.id);
    const std::string name = "control " + std::to_string(c.id);
    expectNear(r.left, c.place.left, name + " left");
    expectNear(r.top, c.place.top, name + " top");
    expectNear(r.right - r.left, c.place.right - c.place.left, name + " width");
    expectNear(r.bottom - r.top, c.place.bottom - c.place.top, name + " height");
    if (c.fontHeight == 0) continue;
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(item, WM_GETFONT, 0, 0)), sizeof font, &font);
    expectNear(font.lfHeight < 0 ? -font.lfHeight : font.lfHeight, c.fontHeight, name + " font");
  }
}

DISPLAY_SCALE_TEST_F(AboutBoxTest, LaidOutAtTheDisplayScale) {
  TAboutBox about;
  ExpectBoxLaidOutAt(about, SystemDpi());
}

// Windows sends WM_DPICHANGED when the box moves to a monitor of another scale; Wine never
// does, so it is sent here as Windows would, with a rectangle holding the scaled client area in
// the frame the box has now.
void SendDpiChanged(HWND box, int dpi) {
  RECT window;
  GetWindowRect(box, &window);
  RECT frame{0, 0, MulDiv(323, dpi, 96), MulDiv(311, dpi, 96)};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(box, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(box, GWL_EXSTYLE)));
  RECT suggested{window.left, window.top, window.left + frame.right - frame.left,
                 window.top + frame.bottom - frame.top};
  SendMessageA(box, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

DISPLAY_SCALE_TEST_F(AboutBoxTest, ADisplayScaleChangeLaysTheBoxOutAgain) {
  TAboutBox about;
  for (int dpi : {120, 144, 192, 96}) {
    SendDpiChanged(about.Handle(), dpi);
    ExpectBoxLaidOutAt(about, dpi);
  }
}

// The box is hidden between showings and hears of no change of its monitor's scale (here: it was
// laid out at a dpi other than the one its monitor has now); it opens at its monitor's.
TEST_F(AboutBoxTest, OpensAtTheDpiOfItsMonitor) {
  TAboutBox about;
  HWND box = about.Handle();
  const int now = DpiOfWindow(box);
  const int before = now == 144 ? 192 : 144;
  SendDpiChanged(box, before);
  ExpectBoxLaidOutAt(about, before);
  ModalScript script;
  script.steps = {[&] { ExpectBoxLaidOutAt(about, now); },
                  [&] { PostMessageA(Item(about, ids::AboutOKButton), BM_CLICK, 0, 0); }};
  script.Run(about, owner_);
  EXPECT_TRUE(script.closedBySteps);
}

// Memo1KeyDown: no key-down does anything in the notes, whatever the key.
TEST_F(AboutBoxTest, KeyDownsInTheNotesDoNothing) {
  TAboutBox about;
  HWND memo = Item(about, ids::AboutMemo1);
  SendMessageA(memo, EM_SETSEL, 3, 3);
  static const struct {
    UINT message;
    WPARAM key;
  } kKeys[] = {
      {WM_KEYDOWN, VK_DOWN}, {WM_KEYDOWN, VK_END},   {WM_KEYDOWN, VK_NEXT},
      {WM_KEYDOWN, VK_TAB},  {WM_KEYDOWN, VK_RIGHT}, {WM_SYSKEYDOWN, VK_DOWN},
  };
  for (const auto& k : kKeys) {
    SendMessageA(memo, k.message, k.key, 0x00000001);
    DWORD from = 0, to = 0;
    SendMessageA(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 3u) << "key " << k.key;
    EXPECT_EQ(to, 3u) << "key " << k.key;
    EXPECT_EQ(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "key " << k.key;
  }
}

TEST_F(AboutBoxTest, ModalWhileOpenFirstFocusOnTheNotesCentredOnTheScreen) {
  TAboutBox about;
  HWND box = about.Handle();
  bool ownerDisabled = false, visible = false;
  HWND focus = nullptr;
  RECT where{};
  ModalScript script;
  script.steps = {[&] {
    ownerDisabled = !IsWindowEnabled(owner_);
    visible = IsWindowVisible(box);
    focus = GetFocus();
    GetWindowRect(box, &where);
    PostMessageA(Item(about, ids::AboutOKButton), BM_CLICK, 0, 0);
  }};
  script.Run(about, owner_);
  EXPECT_TRUE(script.closedBySteps);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(visible);
  EXPECT_EQ(focus, Item(about, ids::AboutMemo1));
  EXPECT_EQ(GetWindow(box, GW_OWNER), owner_);
  int cx = (where.left + where.right) / 2, cy = (where.top + where.bottom) / 2;
  EXPECT_NEAR(cx, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR(cy, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_FALSE(IsWindowVisible(box));
}

// How the box can and cannot be ended while it waits. Keys are posted to the focused window,
// as the keyboard would deliver them, so they go through the box's own loop.
TEST_F(AboutBoxTest, WhatEndsTheBox) {
  enum Target { kMemo, kButton, kBox };
  static const struct {
    const char* name;
    Target target;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool closes;
  } kCases[] = {
      {"Enter in the notes", kMemo, WM_KEYDOWN, VK_RETURN, 1, true},
      {"Enter on the button", kButton, WM_KEYDOWN, VK_RETURN, 1, true},
      {"button click", kButton, BM_CLICK, 0, 0, true},
      {"close box", kBox, WM_SYSCOMMAND, SC_CLOSE, 0, true},
      {"Escape in the notes", kMemo, WM_KEYDOWN, VK_ESCAPE, 1, false},
      {"Escape on the button", kButton, WM_KEYDOWN, VK_ESCAPE, 1, false},
      {"Tab in the notes", kMemo, WM_KEYDOWN, VK_TAB, 1, false},
      {"Alt+F4 in the notes", kMemo, WM_SYSKEYDOWN, VK_F4, 0x20000001, false},
  };
  TAboutBox about;
  for (const auto& c : kCases) {
    HWND memo = Item(about, ids::AboutMemo1);
    HWND button = Item(about, ids::AboutOKButton);
    HWND target = c.target == kMemo ? memo : c.target == kButton ? button : about.Handle();
    HWND focusAfter = nullptr;
    ModalScript script;
    script.steps = {[&] { SetFocus(target == about.Handle() ? memo : target); },
                    [&] { PostMessageA(target, c.message, c.wParam, c.lParam); },
                    [&] { focusAfter = GetFocus(); }};
    script.Run(about, owner_);
    EXPECT_EQ(script.closedBySteps, c.closes) << c.name;
    if (!c.closes && c.target == kMemo) {
      EXPECT_EQ(focusAfter, memo) << c.name << " moved the focus";
    }
  }
}

TEST_F(AboutBoxTest, KeepsScrollPositionAndPlaceBetweenShowings) {
  TAboutBox about;
  HWND box = about.Handle();
  HWND memo = Item(about, ids::AboutMemo1);
  // How far the notes can scroll depends on how the font wraps them (with SimSun's metrics
  // they nearly fit), so the test remembers where they ended up rather than assuming a line.
  LRESULT scrolled = -1;
  ModalScript first;
  first.steps = {[&] {
    SendMessageA(memo, WM_VSCROLL, SB_BOTTOM, 0);
    scrolled = SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0);
    SetWindowPos(box, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    PostMessageA(box, WM_CLOSE, 0, 0);
  }};
  first.Run(about, owner_);
  ASSERT_TRUE(first.closedBySteps);
  ASSERT_GT(scrolled, 0) << "the notes did not scroll at all; the test shows nothing";

  LRESULT line = -1;
  RECT where{};
  ModalScript second;
  second.steps = {[&] {
    line = SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0);
    GetWindowRect(box, &where);
  }};
  second.Run(about, owner_);
  EXPECT_EQ(line, scrolled);
  EXPECT_EQ(where.left, 40);
  EXPECT_EQ(where.top, 30);
}

// Left where no monitor is now, the box opens again on the nearest work area instead.
TEST_F(AboutBoxTest, OpensOnAWorkAreaWhenWhereItWasIsOffEveryScreen) {
  TAboutBox about;
  HWND box = about.Handle();
  ModalScript first;
  first.steps = {[&] {
    SetWindowPos(box, nullptr, -5000, -5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    PostMessageA(box, WM_CLOSE, 0, 0);
  }};
  first.Run(about, owner_);
  ASSERT_TRUE(first.closedBySteps);
  RECT left;
  GetWindowRect(box, &left);
  ASSERT_EQ(left.left, -5000) << "the box was not where the test put it";

  RECT where{};
  ModalScript second;
  second.steps = {[&] { GetWindowRect(box, &where); }};
  second.Run(about, owner_);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromRect(&where, MONITOR_DEFAULTTONULL), &monitor);
  EXPECT_GT(monitor.rcWork.right, monitor.rcWork.left) << "on no monitor at all";
  const RECT inside = MovedInto(where, monitor.rcWork);
  EXPECT_TRUE(EqualRect(&inside, &where))
      << where.left << "," << where.top << " " << where.right << "," << where.bottom;
}

// Ctrl+C arrives as a character, which the notes still take: a selection is copied.
TEST_F(AboutBoxTest, CtrlCCopiesTheSelection) {
  TAboutBox about;
  HWND memo = Item(about, ids::AboutMemo1);
  std::string copied;
  ModalScript script;
  script.steps = {[&] {
                    // The first line, without its line end, in whatever unit the control counts.
                    LRESULT end = SendMessageA(memo, EM_LINEINDEX, 1, 0) - 2;
                    SendMessageA(memo, EM_SETSEL, 0, end);
                    PostMessageA(memo, WM_CHAR, 0x03, 0x002E0001);
                  },
                  [&] {
                    if (!OpenClipboard(nullptr)) return;
                    if (HANDLE data = GetClipboardData(CF_TEXT)) {
                      copied = static_cast<const char*>(GlobalLock(data));
                      GlobalUnlock(data);
                    }
                    CloseClipboard();
                  }};
  script.Run(about, owner_);
  EXPECT_EQ(copied, "背景：");
}

int g_ticks = 0;
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++g_ticks; }

// The box's loop hands every message on, so other windows' timers keep ticking under it.
TEST_F(AboutBoxTest, OtherTimersTickWhileOpen) {
  TAboutBox about;
  g_ticks = 0;
  UINT_PTR t = SetTimer(nullptr, 0, 10, &CountTick);
  ModalScript script;
  script.steps = {[] {}, [] {}, [] {}, [] {}, [] {}};
  script.Run(about, owner_);
  KillTimer(nullptr, t);
  EXPECT_GE(g_ticks, 3);
}

}  // namespace
}  // namespace dorvane
