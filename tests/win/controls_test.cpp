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

#include "controls.h"
#include "listbox.h"
#include "page_control.h"
#include "spin_edit.h"
#include "test_support.h"

namespace dorvane {
namespace {

// A visible top-level window that hands its children's notifications back to them, as the
// program's own containers do, and counts the tab control's page-change notifications.
class Host {
 public:
  Host() {
    test::App();
    // The window class stays registered for the life of the process, so later hosts skip this
    // block and reuse it. Registering the same name twice would fail.
    static bool registered = false;
    if (!registered) {
      INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
      InitCommonControlsEx(&icc);
      WNDCLASSA wc{};
      wc.lpfnWndProc = Proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      wc.lpszClassName = "DorvaneTestHost";
      RegisterClassA(&wc);
      registered = true;
    }
    hwnd_ = CreateWindowExA(0, "DorvaneTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                            500, 400, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // The pointer is stored once creation has returned. Messages sent during CreateWindowExA
    // therefore find null user data, which is why Proc tests self before counting.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetForegroundWindow(hwnd_);
    test::Pump(20);
  }
  ~Host() { DestroyWindow(hwnd_); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  HWND Handle() const { return hwnd_; }
  // Sets the parent, id and rectangle; the other fields, such as text and font, keep their
  // defaults until the caller fills them in.
  CreateArgs At(int id, int x, int y, int w, int h) const {
    CreateArgs args;
    args.parent = hwnd_;
    args.id = id;
    args.x = x;
    args.y = y;
    args.width = w;
    args.height = h;
    return args;
  }
  // Counts both the "changing" and the "changed" notification, so one switch made by a user can
  // add two.
  int pageNotifications = 0;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Host*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && msg == WM_NOTIFY) {
      auto code = reinterpret_cast<const NMHDR*>(lParam)->code;
      if (code == TCN_SELCHANGE || code == TCN_SELCHANGING) ++self->pageNotifications;
    }
    LRESULT result = 0;
    // A reflected message is answered with the control's own result. What no control takes goes on
    // to the default procedure.
    if (ReflectToControl(msg, wParam, lParam, result)) return result;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  HWND hwnd_ = nullptr;
};

// The pixels of a window's client area as drawn now, 0x00RRGGBB each.
std::vector<COLORREF> ClientPixels(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = rc.right;
  // The negative height makes the bitmap top-down, so the first element of the result is the top
  // left pixel.
  info.bmiHeader.biHeight = -rc.bottom;
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a pixel the rows need no padding, so width times height elements cover the bitmap
  // exactly.
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, rc.right, rc.bottom, screen, 0, 0, SRCCOPY);
  // GDI may batch its drawing. The flush makes sure the copy has finished before the bits are read
  // directly.
  GdiFlush();
  const auto* first = static_cast<const COLORREF*>(bits);
  // The pixels are copied out here because the memory behind bits goes away with the bitmap.
  std::vector<COLORREF> pixels(first, first + rc.right * rc.bottom);
  // A bitmap can't be deleted while it is selected into a device context, so the old one goes back
  // first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(hwnd, screen);
  return pixels;
}

// How many pixels are within a small distance of `rgb` (a COLORREF, 0x00BBGGRR).
int PixelsNear(const std::vector<COLORREF>& pixels, COLORREF rgb) {
  int n = 0;
  for (COLORREF p : pixels) {
    // Red sits in bits 16 to 23 of a bitmap pixel but in the low byte of a COLORREF, hence the
    // different ways of taking the channels apart.
    const int dr = static_cast<int>((p >> 16) & 0xFF) - GetRValue(rgb);
    const int dg = static_cast<int>((p >> 8) & 0xFF) - GetGValue(rgb);
    const int db = static_cast<int>(p & 0xFF) - GetBValue(rgb);
    // Compares squared distances, with a radius of 40. For pure red, a pixel 0x00F01010 differs by
    // -15, 16 and 16, which gives 737 against 1600, so it counts; smoothed edges further away do
    // not.
    if (dr * dr + dg * dg + db * db <= 40 * 40) ++n;
  }
  return n;
}

// Sends the characters straight to the window procedure, so the text can be read as soon as this
// returns. The cast keeps bytes above 0x7F from being sign-extended.
void Type(HWND edit, const std::string& chars) {
  for (char c : chars) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
}

// Setting the text leaves the caret at the start. Without the empty selection at the end, typing
// "5" after "1" would give "51" instead of "15".
void SetTextCaretAtEnd(HWND edit, const std::string& text) {
  HwndSetText(edit, text);
  SendMessageA(edit, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
}

// ---------------------------------------------------------------------------------------------
// Spin field

class SpinEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The field runs from 10 to 600 and starts at 10; the expected values in the tests below rest
    // on these limits.
    spin.Create(host.At(1, 10, 10, 57, 21), 2, 10, 600, 10);
    other.Create(host.At(3, 100, 10, 60, 21));
    // Attached after Create, so nothing that happens during creation is counted.
    spin.onChange = [this] { ++changes; };
  }
  // Declared first, so the host window exists before the controls are created and is destroyed
  // after their wrappers.
  Host host;
  TSpinEdit spin;
  Button other;
  int changes = 0;
};

TEST_F(SpinEditTest, TypedCharactersAreFiltered) {
  // Digits, signs and the point get through, backspace still deletes, and the rest is dropped one
  // character at a time: "0a9" after "1" becomes "10", stays "10" at the letter, then becomes
  // "109".
  static const struct {
    const char* before;
    const char* typed;
    const char* after;
  } cases[] = {
      {"1", "5", "15"},  {"1", "+", "1+"}, {"1", "-", "1-"},    {"1", ".", "1."},
      {"12", "\b", "1"}, {"1", "a", "1"},  {"1", "\r", "1"},    {"1", " ", "1"},
      {"1", "$", "1"},   {"1", "x", "1"},  {"1", "0a9", "109"},
  };
  for (const auto& c : cases) {
    SetTextCaretAtEnd(spin.Handle(), c.before);
    Type(spin.Handle(), c.typed);
    EXPECT_EQ(spin.Text(), c.after) << "typed \"" << c.typed << "\" after " << c.before;
  }
}

TEST_F(SpinEditTest, PasteIsNotFiltered) {
  SetTextCaretAtEnd(spin.Handle(), "");
  // EM_REPLACESEL inserts text the way a paste does, without WM_CHAR messages, so the character
  // filter does not see it.
  SendMessageA(spin.Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("abc"));
  EXPECT_EQ(spin.Text(), "abc");
  EXPECT_EQ(spin.Value(), 10);  // text that is no number reads as the minimum
}

TEST_F(SpinEditTest, SetValueClamps) {
  static const struct {
    int value;
    const char* text;
  } cases[] = {{5, "10"}, {1000, "600"}, {300, "300"}, {-7, "10"}, {600, "600"}};
  for (const auto& c : cases) {
    spin.SetValue(c.value);
    EXPECT_EQ(spin.Text(), c.text) << c.value;
  }
}

TEST_F(SpinEditTest, UpAndDownKeysStepOnceAndClamp) {
  // The number is stepped first and clamped afterwards: "5" goes up to 6 and is raised to 10,
  // where clamping first would give 11. Likewise "700" goes down to 699 and then to 600. "abc"
  // reads as the minimum 10 and steps to 11.
  static const struct {
    const char* before;
    WPARAM key;
    const char* after;
  } cases[] = {
      {"50", VK_UP, "51"},  {"50", VK_DOWN, "49"}, {"600", VK_UP, "600"},   {"10", VK_DOWN, "10"},
      {"abc", VK_UP, "11"}, {"5", VK_UP, "10"},    {"700", VK_DOWN, "600"},
  };
  for (const auto& c : cases) {
    HwndSetText(spin.Handle(), c.before);
    SendMessageA(spin.Handle(), WM_KEYDOWN, c.key, 1);
    EXPECT_EQ(spin.Text(), c.after) << c.before << " key " << c.key;
  }
}

TEST_F(SpinEditTest, LosingFocusClampsOnlyNumbersOutOfRange) {
  // Text that is no whole number stays as it is. A leading $ marks hexadecimal: "$FFFF" is 65535
  // and is cut to 600, while "$1E" is 30, in range, and is not rewritten in decimal.
  static const struct {
    const char* typed;
    const char* after;
  } cases[] = {
      {"5", "10"}, {"1000", "600"}, {"300", "300"},   {"abc", "abc"}, {"", ""},
      {"-", "-"},  {"-3", "10"},    {"$FFFF", "600"}, {"$1E", "$1E"}, {"2.5", "2.5"},
  };
  for (const auto& c : cases) {
    // The previous case left the focus on the other control. Without taking it back, the field
    // would have no focus to lose.
    SetFocus(spin.Handle());
    HwndSetText(spin.Handle(), c.typed);
    SetFocus(other.Handle());
    EXPECT_EQ(spin.Text(), c.after) << c.typed;
  }
}

TEST_F(SpinEditTest, ChangeEventOnlyOnRealChange) {
  // The event follows the text rather than the number: "abc" still reads as 10, the value before
  // it, yet counts as one change.
  static const struct {
    const char* name;
    void (*act)(TSpinEdit&);
    int changes;
  } cases[] = {
      {"same value", [](TSpinEdit& s) { s.SetValue(10); }, 0},
      {"new value", [](TSpinEdit& s) { s.SetValue(11); }, 1},
      {"clamped to the same", [](TSpinEdit& s) { s.SetValue(5); }, 0},
      {"pasted text", [](TSpinEdit& s) { HwndSetText(s.Handle(), "abc"); }, 1},
      {"refused char", [](TSpinEdit& s) { Type(s.Handle(), "a"); }, 0},
      {"typed digit", [](TSpinEdit& s) { Type(s.Handle(), "7"); }, 1},
      {"down key at the minimum",
       [](TSpinEdit& s) { SendMessageA(s.Handle(), WM_KEYDOWN, VK_DOWN, 1); }, 0},
      {"up key", [](TSpinEdit& s) { SendMessageA(s.Handle(), WM_KEYDOWN, VK_UP, 1); }, 1},
  };
  for (const auto& c : cases) {
    spin.SetValue(10);
    SetTextCaretAtEnd(spin.Handle(), "10");
    // The two resets above may raise change events themselves, so the counter is cleared after
    // them.
    changes = 0;
    c.act(spin);
    EXPECT_EQ(changes, c.changes) << c.name;
  }
}

TEST_F(SpinEditTest, ArrowStepsOnReleaseNotOnPress) {
  RECT rc;
  GetClientRect(spin.Arrows(), &rc);
  // A quarter and three quarters of the way down are the middles of the two arrows: with a client
  // height of 20, y is 5 and 15. Mouse messages carry client coordinates.
  LPARAM upper = MAKELPARAM(rc.right / 2, rc.bottom / 4);
  LPARAM lower = MAKELPARAM(rc.right / 2, rc.bottom * 3 / 4);
  spin.SetValue(50);
  SendMessageA(spin.Arrows(), WM_LBUTTONDOWN, MK_LBUTTON, upper);
  EXPECT_EQ(spin.Text(), "50");
  EXPECT_EQ(GetFocus(), spin.Handle());  // pressing an arrow focuses the field
  SendMessageA(spin.Arrows(), WM_LBUTTONUP, 0, upper);
  EXPECT_EQ(spin.Text(), "51");
  SendMessageA(spin.Arrows(), WM_LBUTTONDOWN, MK_LBUTTON, lower);
  SendMessageA(spin.Arrows(), WM_LBUTTONUP, 0, lower);
  EXPECT_EQ(spin.Text(), "50");
  // Released off the arrow it was pressed on: no step.
  SendMessageA(spin.Arrows(), WM_LBUTTONDOWN, MK_LBUTTON, upper);
  SendMessageA(spin.Arrows(), WM_LBUTTONUP, 0, lower);
  EXPECT_EQ(spin.Text(), "50");
}

// What the thread's message loop handled, in its order: the field's steps (its new value) and
// the ticks of reference timers (their delay, which is also their id), and how late the latest
// reference tick came after it was due.
struct Handled {
  // The steps and the ticks are both appended on the test's own thread, so the list needs no lock.
  std::vector<std::string> order;
  DWORD referenceSetAt[2] = {};  // when the timers of the press and of the first repeat were set
  long latestLateness = 0;
};
// A timer procedure gets no pointer of the caller's, so the tick finds its record here. It is set
// for the length of one try.
Handled* g_handled = nullptr;

void CALLBACK ReferenceTick(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  // SetTimer repeats until it is killed. Killing it first makes each reference timer tick once and
  // leaves one entry in the order.
  KillTimer(hwnd, id);
  const DWORD setAt = g_handled->referenceSetAt[id >= 300 ? 0 : 1];
  // Elapsed time less the delay, which the id carries: a 300 ms timer set at tick 1000 and handled
  // at 1325 is 25 ms late. The unsigned subtraction stays right when the tick count wraps.
  const long late = static_cast<long>(GetTickCount() - setAt) - static_cast<long>(id);
  g_handled->latestLateness = std::max(g_handled->latestLateness, late);
  g_handled->order.push_back(std::to_string(id) + " ms");
}

// Reference timers race the field's own on the same thread: the first repeat falls between
// reference ticks at 300 and 500 ms after the press, the next between ticks at 50 and 150 ms
// after the first. Their order proves something only while the thread's loop keeps up: Wine
// hands out timers that fell due together newest first, so a loop held up past two of them
// reverses them. A try whose reference ticks came more than 40 ms late (less than the
// 50 ms between a reference tick and a repeat) is made again.
TEST_F(SpinEditTest, HeldArrowRepeatsAfterDelay) {
  RECT rc;
  GetWindowRect(spin.Arrows(), &rc);
  POINT upper{(rc.left + rc.right) / 2, rc.top + (rc.bottom - rc.top) / 4};
  // Puts the real pointer on the upper arrow in screen coordinates. The conversion below gives the
  // same point in client coordinates, so the pointer and the sent messages agree.
  SetCursorPos(upper.x, upper.y);
  ScreenToClient(spin.Arrows(), &upper);
  LPARAM at = MAKELPARAM(upper.x, upper.y);
  const HWND hostWindow = host.Handle();
  Handled handled;
  // Gives the index of the event's first entry, or the size of the list when it is missing, which
  // is what seen() tests for.
  auto position = [&](const std::string& event) {
    return std::find(handled.order.begin(), handled.order.end(), event) - handled.order.begin();
  };
  auto seen = [&](const std::string& event) {
    return position(event) < static_cast<std::ptrdiff_t>(handled.order.size());
  };
  std::string tries;
  for (int attempt = 0; attempt < 10; ++attempt) {
    spin.SetValue(50);
    handled = Handled{};
    g_handled = &handled;
    // Installed after the reset to 50, so that step is not recorded. It replaces the fixture's
    // counting handler.
    spin.onChange = [&] {
      handled.order.push_back(std::to_string(spin.Value()));
      // 51 is the first repeat. The second pair of reference timers starts from that moment, not
      // from the press.
      if (spin.Value() == 51) {
        handled.referenceSetAt[1] = GetTickCount();
        SetTimer(hostWindow, 50, 50, ReferenceTick);
        SetTimer(hostWindow, 150, 150, ReferenceTick);
      }
    };
    // The time is taken and the timers are set before the press, so the 300 ms reference is
    // already running when the field starts its own delay.
    handled.referenceSetAt[0] = GetTickCount();
    SetTimer(hostWindow, 300, 300, ReferenceTick);
    SetTimer(hostWindow, 500, 500, ReferenceTick);
    SendMessageA(spin.Arrows(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    const DWORD pressed = GetTickCount();
    // Waits for the last event of both races while pumping, since timers are handled by this
    // thread's loop. The ten seconds keep a field that doesn't repeat from hanging the test.
    while (!(seen("500 ms") && seen("150 ms") && seen("52")) && GetTickCount() - pressed < 10000) {
      test::Pump(5);
    }
    // Read before the release, because letting go of the arrow adds one more step.
    const int held = spin.Value();
    SendMessageA(spin.Arrows(), WM_LBUTTONUP, 0, at);
    g_handled = nullptr;
    // The handler refers to locals of this test, while the field lives on in the fixture, so it is
    // removed before they go.
    spin.onChange = nullptr;
    // Stops whatever has not ticked yet, so it can't reach the next try. For timers that have
    // already killed themselves the call merely fails.
    for (UINT_PTR id : {50, 150, 300, 500}) KillTimer(hostWindow, id);
    std::string order;
    for (const auto& event : handled.order) order += event + ", ";
    ASSERT_TRUE(seen("51") && seen("52")) << "no repeat while held: " << order;
    ASSERT_TRUE(seen("500 ms") && seen("150 ms")) << "a reference timer never ticked: " << order;
    EXPECT_EQ(spin.Value(), held + 1) << "the release steps once more";
    // A late loop makes the order meaningless, so this try is only noted for the final message.
    // The checks above don't depend on timing order and apply to late tries too.
    if (handled.latestLateness > 40) {
      tries += order + "a reference tick " + std::to_string(handled.latestLateness) + " ms late; ";
      continue;
    }
    EXPECT_LT(position("300 ms"), position("51"))
        << "the first repeat came before 300 ms: " << order;
    EXPECT_LT(position("51"), position("500 ms"))
        << "the first repeat came after 500 ms: " << order;
    EXPECT_LT(position("50 ms"), position("52")) << "the next came within 50 ms: " << order;
    EXPECT_LT(position("52"), position("150 ms")) << "the next came after 150 ms: " << order;
    return;
  }
  FAIL() << "the message loop never kept up with the reference timers: " << tries;
}

// ---------------------------------------------------------------------------------------------
// Panel

// The banner's highlight colour is the system's at the time of painting, so a change of the
// system colours while the program runs shows at once.
TEST(PanelTest, HighlightFollowsTheSystemColoursAsTheyChange) {
  Host host;
  HFONT font = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  CreateArgs args = host.At(1, 0, 0, 327, 30);
  args.font = font;
  args.text = "网络通路";
  Panel panel;
  panel.Create(args);
  panel.SetColour(BannerColour::Highlight);
  // Paints at once instead of waiting for the message loop to get round to it, so that there is
  // text to read back.
  UpdateWindow(panel.Handle());
  test::Pump(20);

  INT element = COLOR_HIGHLIGHT;
  const COLORREF original = GetSysColor(COLOR_HIGHLIGHT);
  // The replacement has to differ from the present colour, or its appearance would prove nothing.
  const COLORREF changed =
      original == RGB(0x10, 0xA0, 0x30) ? RGB(0xA0, 0x10, 0x30) : RGB(0x10, 0xA0, 0x30);
  // Checked before the system colours are touched, so stopping here leaves nothing to restore.
  ASSERT_GT(PixelsNear(ClientPixels(panel.Handle()), original), 0)
      << "the text is not in the highlight colour";
  ASSERT_TRUE(SetSysColors(1, &element, &changed));
  int shown = 0;
  const DWORD start = GetTickCount();
  // The repaint arrives through messages, so the loop pumps and looks again for up to two seconds.
  while ((shown = PixelsNear(ClientPixels(panel.Handle()), changed)) == 0 &&
         GetTickCount() - start < 2000) {
    test::Pump(20);
  }
  // The colours belong to the whole desktop, not to this program, so they are put back before the
  // result is judged.
  SetSysColors(1, &element, &original);
  EXPECT_GT(shown, 0) << "the banner kept the highlight colour it had when it was set";
  EXPECT_EQ(panel.TextColour(), original);
  // The window goes first because it may still be using the font.
  DestroyWindow(panel.Handle());
  DeleteObject(font);
}

// ---------------------------------------------------------------------------------------------
// Page control

class PageControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pages.Create(host.At(1, 10, 10, 300, 200), {{11, "设置"}, {12, "日志"}});
    CreateArgs a;
    // The same arguments are reused: fields not set again carry over, so the second button and the
    // log list have the first edit's size. Positions are relative to the page, which is the
    // parent.
    a.parent = pages.Page(0);
    a.id = 21;
    a.width = 100;
    a.height = 20;
    first.Create(a);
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
  // Drops whatever creation and the first selection in SetUp may have sent.
  host.pageNotifications = 0;
  pages.SelectPage(1);
  EXPECT_EQ(pages.ActivePage(), 1);
  EXPECT_EQ(SendMessageA(pages.Handle(), TCM_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(IsWindowVisible(pages.Page(1)));
  EXPECT_FALSE(IsWindowVisible(pages.Page(0)));
  EXPECT_EQ(host.pageNotifications, 0);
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
  // In the order of the indexes in the table above.
  HWND windows[] = {first.Handle(), second.Handle(), pages.Handle(), outside.Handle(),
                    logList.Handle()};
  for (const auto& c : cases) {
    // The previous case ended on page 1, so the page with the first two controls has to be shown
    // again before one of them takes the focus.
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
  // The high bit marks a key as down. A sent WM_KEYDOWN doesn't change the key state, so Ctrl has
  // to be set in the thread's table by hand.
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  SetFocus(first.Handle());
  MSG m{first.Handle(), WM_KEYDOWN, VK_TAB, 1, 0, {}};
  // WM_GETDLGCODE carries the pending message. Claiming it keeps the dialog navigation from using
  // Tab to move the focus.
  EXPECT_TRUE(SendMessageA(first.Handle(), WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&m)) &
              DLGC_WANTMESSAGE);
  SendMessageA(first.Handle(), WM_KEYDOWN, VK_TAB, 1);
  EXPECT_EQ(pages.ActivePage(), 1);
  EXPECT_EQ(GetFocus(), logList.Handle());
  // Ctrl is still down in the table, so this makes it Ctrl+Shift+Tab, which leads back to page 0.
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  SendMessageA(logList.Handle(), WM_KEYDOWN, VK_TAB, 1);
  EXPECT_EQ(pages.ActivePage(), 0);
  // Put back both for the check below, which needs Ctrl up, and for later tests on this thread.
  SetKeyboardState(saved);
  // Without Ctrl, Tab is left to the dialog navigation.
  m.hwnd = first.Handle();
  EXPECT_FALSE(SendMessageA(first.Handle(), WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&m)) &
               DLGC_WANTMESSAGE);
}

// ---------------------------------------------------------------------------------------------
// Edit

TEST(EditTest, EnterReachesTheKeyPressHandlerAndTheEdit) {
  Host host;
  Edit edit;
  edit.Create(host.At(1, 10, 10, 100, 20));
  std::string keys;
  edit.onKeyPress = [&](char key) { keys += key; };
  MSG enter{edit.Handle(), WM_KEYDOWN, VK_RETURN, 1, 0, {}};
  // The edit has to ask for all keys, or the dialog navigation would take Enter for the default
  // button.
  EXPECT_TRUE(
      SendMessageA(edit.Handle(), WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) &
      DLGC_WANTALLKEYS);
  // The handler sees all three characters, but the single-line edit keeps only the two letters.
  Type(edit.Handle(), "ab\r");
  EXPECT_EQ(keys, "ab\r");
  EXPECT_EQ(edit.Text(), "ab");
}

// The status banner draws its text in the colour of the status: red when the network is down,
// the system's highlight colour when it is up, black before the first pass.
TEST(PanelTest, TheBannerDrawsItsTextInTheStatusColour) {
  Host host;
  Panel panel;
  panel.Create(host.At(1, 10, 10, 327, 30));
  panel.SetText("网络连接中断");
  const struct {
    BannerColour colour;
    COLORREF rgb;
    const char* name;
  } kCases[] = {
      {BannerColour::Red, RGB(255, 0, 0), "red"},
      {BannerColour::Highlight, GetSysColor(COLOR_HIGHLIGHT), "highlight"},
      {BannerColour::Black, RGB(0, 0, 0), "black"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    panel.SetColour(c.colour);
    // Draws the new colour now, before the pixels are read.
    UpdateWindow(panel.Handle());
    const auto pixels = ClientPixels(panel.Handle());
    EXPECT_GT(PixelsNear(pixels, c.rgb), 20) << "the text is not drawn in the colour";
    for (const auto& other : kCases) {
      // The highlight colour depends on the system and may equal another entry, which must not
      // then be expected to be absent. Finding none of the others also shows that the previous
      // colour was painted over.
      if (other.rgb != c.rgb) {
        EXPECT_EQ(PixelsNear(pixels, other.rgb), 0) << other.name;
      }
    }
  }
}

}  // namespace
}  // namespace dorvane
