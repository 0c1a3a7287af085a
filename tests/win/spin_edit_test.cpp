// The spin field on a real window: typed characters, the keys, the arrows and the change event.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "control_host.h"
#include "controls.h"
#include "spin_edit.h"
#include "test_support.h"

namespace dorvane {
namespace {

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

}  // namespace
}  // namespace dorvane
