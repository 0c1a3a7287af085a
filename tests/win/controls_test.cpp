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
#include "failing_allocation.h"
#include "listbox.h"
#include "page_control.h"
#include "spin_edit.h"
#include "test_support.h"
#include "text_list_file.h"

namespace dorvane {
namespace {

// A visible top-level window that hands its children's notifications back to them, as the
// program's own containers do, and counts the tab control's page-change notifications.
class Host {
 public:
  Host() {
    test::App();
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
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetForegroundWindow(hwnd_);
    test::Pump(20);
  }
  ~Host() { DestroyWindow(hwnd_); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  HWND Handle() const { return hwnd_; }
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
  int pageNotifications = 0;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Host*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && msg == WM_NOTIFY) {
      auto code = reinterpret_cast<const NMHDR*>(lParam)->code;
      if (code == TCN_SELCHANGE || code == TCN_SELCHANGING) ++self->pageNotifications;
    }
    LRESULT result = 0;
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
  info.bmiHeader.biHeight = -rc.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, rc.right, rc.bottom, screen, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* first = static_cast<const COLORREF*>(bits);
  std::vector<COLORREF> pixels(first, first + rc.right * rc.bottom);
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
    const int dr = static_cast<int>((p >> 16) & 0xFF) - GetRValue(rgb);
    const int dg = static_cast<int>((p >> 8) & 0xFF) - GetGValue(rgb);
    const int db = static_cast<int>(p & 0xFF) - GetBValue(rgb);
    if (dr * dr + dg * dg + db * db <= 40 * 40) ++n;
  }
  return n;
}

void Type(HWND edit, const std::string& chars) {
  for (char c : chars) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
}

void SetTextCaretAtEnd(HWND edit, const std::string& text) {
  HwndSetText(edit, text);
  SendMessageA(edit, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
}

// ---------------------------------------------------------------------------------------------
// Spin field

class SpinEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spin.Create(host.At(1, 10, 10, 57, 21), 2, 10, 600, 10);
    other.Create(host.At(3, 100, 10, 60, 21));
    spin.onChange = [this] { ++changes; };
  }
  Host host;
  TSpinEdit spin;
  Button other;
  int changes = 0;
};

TEST_F(SpinEditTest, TypedCharactersAreFiltered) {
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
  static const struct {
    const char* typed;
    const char* after;
  } cases[] = {
      {"5", "10"}, {"1000", "600"}, {"300", "300"},   {"abc", "abc"}, {"", ""},
      {"-", "-"},  {"-3", "10"},    {"$FFFF", "600"}, {"$1E", "$1E"}, {"2.5", "2.5"},
  };
  for (const auto& c : cases) {
    SetFocus(spin.Handle());
    HwndSetText(spin.Handle(), c.typed);
    SetFocus(other.Handle());
    EXPECT_EQ(spin.Text(), c.after) << c.typed;
  }
}

TEST_F(SpinEditTest, ChangeEventOnlyOnRealChange) {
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
    changes = 0;
    c.act(spin);
    EXPECT_EQ(changes, c.changes) << c.name;
  }
}

TEST_F(SpinEditTest, ArrowStepsOnReleaseNotOnPress) {
  RECT rc;
  GetClientRect(spin.Arrows(), &rc);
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
  std::vector<std::string> order;
  DWORD referenceSetAt[2] = {};  // when the timers of the press and of the first repeat were set
  long latestLateness = 0;
};
Handled* g_handled = nullptr;

void CALLBACK ReferenceTick(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  KillTimer(hwnd, id);
  const DWORD setAt = g_handled->referenceSetAt[id >= 300 ? 0 : 1];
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
  SetCursorPos(upper.x, upper.y);
  ScreenToClient(spin.Arrows(), &upper);
  LPARAM at = MAKELPARAM(upper.x, upper.y);
  const HWND hostWindow = host.Handle();
  Handled handled;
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
    spin.onChange = [&] {
      handled.order.push_back(std::to_string(spin.Value()));
      if (spin.Value() == 51) {
        handled.referenceSetAt[1] = GetTickCount();
        SetTimer(hostWindow, 50, 50, ReferenceTick);
        SetTimer(hostWindow, 150, 150, ReferenceTick);
      }
    };
    handled.referenceSetAt[0] = GetTickCount();
    SetTimer(hostWindow, 300, 300, ReferenceTick);
    SetTimer(hostWindow, 500, 500, ReferenceTick);
    SendMessageA(spin.Arrows(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    const DWORD pressed = GetTickCount();
    while (!(seen("500 ms") && seen("150 ms") && seen("52")) && GetTickCount() - pressed < 10000) {
      test::Pump(5);
    }
    const int held = spin.Value();
    SendMessageA(spin.Arrows(), WM_LBUTTONUP, 0, at);
    g_handled = nullptr;
    spin.onChange = nullptr;
    for (UINT_PTR id : {50, 150, 300, 500}) KillTimer(hostWindow, id);
    std::string order;
    for (const auto& event : handled.order) order += event + ", ";
    ASSERT_TRUE(seen("51") && seen("52")) << "no repeat while held: " << order;
    ASSERT_TRUE(seen("500 ms") && seen("150 ms")) << "a reference timer never ticked: " << order;
    EXPECT_EQ(spin.Value(), held + 1) << "the release steps once more";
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
  UpdateWindow(panel.Handle());
  test::Pump(20);

  INT element = COLOR_HIGHLIGHT;
  const COLORREF original = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF changed =
      original == RGB(0x10, 0xA0, 0x30) ? RGB(0xA0, 0x10, 0x30) : RGB(0x10, 0xA0, 0x30);
  ASSERT_GT(PixelsNear(ClientPixels(panel.Handle()), original), 0)
      << "the text is not in the highlight colour";
  ASSERT_TRUE(SetSysColors(1, &element, &changed));
  int shown = 0;
  const DWORD start = GetTickCount();
  while ((shown = PixelsNear(ClientPixels(panel.Handle()), changed)) == 0 &&
         GetTickCount() - start < 2000) {
    test::Pump(20);
  }
  SetSysColors(1, &element, &original);
  EXPECT_GT(shown, 0) << "the banner kept the highlight colour it had when it was set";
  EXPECT_EQ(panel.TextColour(), original);
  DestroyWindow(panel.Handle());
  DeleteObject(font);
}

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

// ---------------------------------------------------------------------------------------------
// Page control

class PageControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pages.Create(host.At(1, 10, 10, 300, 200), {{11, "设置"}, {12, "日志"}});
    CreateArgs a;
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
  HWND windows[] = {first.Handle(), second.Handle(), pages.Handle(), outside.Handle(),
                    logList.Handle()};
  for (const auto& c : cases) {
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
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  SetFocus(first.Handle());
  MSG m{first.Handle(), WM_KEYDOWN, VK_TAB, 1, 0, {}};
  EXPECT_TRUE(SendMessageA(first.Handle(), WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&m)) &
              DLGC_WANTMESSAGE);
  SendMessageA(first.Handle(), WM_KEYDOWN, VK_TAB, 1);
  EXPECT_EQ(pages.ActivePage(), 1);
  EXPECT_EQ(GetFocus(), logList.Handle());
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

// ---------------------------------------------------------------------------------------------
// Edit

TEST(EditTest, EnterReachesTheKeyPressHandlerAndTheEdit) {
  Host host;
  Edit edit;
  edit.Create(host.At(1, 10, 10, 100, 20));
  std::string keys;
  edit.onKeyPress = [&](char key) { keys += key; };
  MSG enter{edit.Handle(), WM_KEYDOWN, VK_RETURN, 1, 0, {}};
  EXPECT_TRUE(
      SendMessageA(edit.Handle(), WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) &
      DLGC_WANTALLKEYS);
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
    UpdateWindow(panel.Handle());
    const auto pixels = ClientPixels(panel.Handle());
    EXPECT_GT(PixelsNear(pixels, c.rgb), 20) << "the text is not drawn in the colour";
    for (const auto& other : kCases) {
      if (other.rgb != c.rgb) {
        EXPECT_EQ(PixelsNear(pixels, other.rgb), 0) << other.name;
      }
    }
  }
}

}  // namespace
}  // namespace dorvane
