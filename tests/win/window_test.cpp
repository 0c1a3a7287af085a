// The window base: each window's messages reach its own object, a dpi change lays the window
// out at the new dpi with fonts made for it, and the modal loop holds its owner disabled until
// it ends, however it ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dpi.h"
#include "test_support.h"
#include "window.h"

namespace dorvane {
namespace {

constexpr UINT kAct = WM_APP + 7;
constexpr WindowClass kTestClass{"DorvaneWindowBaseTest", COLOR_BTNFACE + 1, true, nullptr,
                                 nullptr};
constexpr DesignFont kFonts[] = {{12, FW_NORMAL, DEFAULT_CHARSET, "Arial"}};

int FontHeightOf(HFONT font) {
  LOGFONTW logical{};
  if (!GetObjectW(font, sizeof logical, &logical)) return 0;
  return logical.lfHeight < 0 ? -logical.lfHeight : logical.lfHeight;
}

// A window of the base that records what reaches it and does, on kAct, what the test asks.
class Probe : public Window {
 public:
  enum class Kind { OwnClass, SystemClass, Designed };

  explicit Probe(Kind kind, HWND owner = nullptr) {
    WindowArgs args;
    args.title = "probe";
    args.style = WS_POPUP | WS_CAPTION;
    args.parent = owner;
    args.width = 200;
    args.height = 100;
    if (kind == Kind::SystemClass) {
      args.systemClass = L"#32770";
    } else {
      args.windowClass = &kTestClass;
    }
    if (kind == Kind::Designed) {
      SetDesignFonts(kFonts);
      args.designClient = SIZE{100, 50};
    }
    CreateWindowFrom(args);
  }

  void ShowModal(HWND owner) { RunModal(owner); }

  std::vector<int> actsSeen;
  std::vector<int> laidOutAt;
  std::vector<int> fontHeights;
  HFONT lastFont = nullptr;
  // What kAct does.
  enum class Act { Nothing, EndModal, EndModalNow } act = Act::Nothing;
  bool ownerEnabledInLoop = true;
  bool ownerEnabledRightAfterEnd = false;
  bool visibleRightAfterEnd = true;

 private:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != kAct) return Default(msg, wParam, lParam);
    actsSeen.push_back(static_cast<int>(wParam));
    HWND owner = GetWindow(hwnd_, GW_OWNER);
    if (owner) ownerEnabledInLoop = IsWindowEnabled(owner) != FALSE;
    switch (act) {
      case Act::Nothing:
        break;
      case Act::EndModal:
        EndModal();
        break;
      case Act::EndModalNow:
        EndModalNow();
        ownerEnabledRightAfterEnd = owner && IsWindowEnabled(owner);
        visibleRightAfterEnd = IsWindowVisible(hwnd_) != FALSE;
        break;
    }
    return 1;
  }
  void LayOut(int dpi) override {
    laidOutAt.push_back(dpi);
    lastFont = Font(0);
    fontHeights.push_back(FontHeightOf(Font(0)));
  }
};

TEST(WindowBase, EachWindowsMessagesReachItsOwnObjectAndTheRestItsClass) {
  test::App();
  static const struct {
    const char* name;
    Probe::Kind kind;
  } cases[] = {
      {"a class of ours, registered once for both", Probe::Kind::OwnClass},
      {"a system class", Probe::Kind::SystemClass},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND first = nullptr;
    {
      Probe one(c.kind);
      Probe two(c.kind);
      first = one.Handle();
      ASSERT_NE(first, nullptr);
      ASSERT_NE(two.Handle(), nullptr);
      EXPECT_EQ(SendMessageW(one.Handle(), kAct, 1, 0), 1);
      EXPECT_EQ(SendMessageW(two.Handle(), kAct, 2, 0), 1);
      EXPECT_EQ(one.actsSeen, std::vector<int>{1});
      EXPECT_EQ(two.actsSeen, std::vector<int>{2});
      // What the window leaves, its class does: the caption is kept and read back.
      SendMessageW(one.Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"again"));
      EXPECT_EQ(test::WindowText(one.Handle()), "again");
    }
    EXPECT_FALSE(IsWindow(first)) << "the window outlived its object";
  }
}

TEST(WindowBase, ADpiChangeTakesTheSuggestedPlaceAndFontsMadeForTheNewDpi) {
  test::App();
  static const struct {
    const char* name;
    int dpi;
  } cases[] = {
      {"125 %", 120},
      {"200 %", 192},
      {"back to 100 %", 96},
  };
  Probe window(Probe::Kind::Designed);
  ASSERT_NE(window.Handle(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HFONT before = window.lastFont;
    window.laidOutAt.clear();
    window.fontHeights.clear();
    RECT suggested{30, 40, 30 + Scale(150, c.dpi), 40 + Scale(90, c.dpi)};
    SendMessageW(window.Handle(), WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(window.Dpi(), c.dpi);
    EXPECT_EQ(window.laidOutAt, std::vector<int>{c.dpi});
    EXPECT_EQ(window.fontHeights, std::vector<int>{Scale(kFonts[0].height, c.dpi)});
    RECT now{};
    GetWindowRect(window.Handle(), &now);
    EXPECT_EQ(now.left, suggested.left);
    EXPECT_EQ(now.top, suggested.top);
    EXPECT_EQ(now.right, suggested.right);
    EXPECT_EQ(now.bottom, suggested.bottom);
    if (before) {
      EXPECT_EQ(FontHeightOf(before), 0) << "the font of the dpi before was kept";
    }
  }
}

TEST(WindowBase, TheModalLoopHoldsItsOwnerDisabledUntilItEndsHoweverItEnds) {
  test::App();
  static const struct {
    const char* name;
    Probe::Act act;
    bool quit;  // the program is asked to end while the loop runs
  } cases[] = {
      {"ended by its window", Probe::Act::EndModal, false},
      {"ended at once from inside a message", Probe::Act::EndModalNow, false},
      {"left for the program's end", Probe::Act::Nothing, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    Probe box(Probe::Kind::OwnClass, owner);
    box.act = c.act;
    // Waiting in the queue, it runs inside the loop.
    PostMessageW(box.Handle(), kAct, 1, 0);
    if (c.quit) PostQuitMessage(7);
    box.ShowModal(owner);

    MSG quit{};
    const bool quitPassedOn = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    EXPECT_EQ(quitPassedOn, c.quit) << "the program's end is handed on to the loop outside";
    if (quitPassedOn) {
      EXPECT_EQ(quit.wParam, 7u);
    }
    EXPECT_EQ(box.actsSeen, std::vector<int>{1});
    EXPECT_FALSE(box.ownerEnabledInLoop) << "the owner took input while the loop ran";
    if (c.act == Probe::Act::EndModalNow) {
      EXPECT_TRUE(box.ownerEnabledRightAfterEnd);
      EXPECT_FALSE(box.visibleRightAfterEnd);
    }
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindowVisible(box.Handle()));
    DestroyWindow(owner);
  }
}

// A caption counts as one the user can take hold of only with a 32 x 8 strip inside one
// monitor's work area: a window that merely overlaps a monitor may have its caption above the
// screen, under the taskbar, or split between two monitors with too little on each.
TEST(WindowBase, ACaptionCountsAsOnScreenOnlyWithAStripToHoldInOneWorkArea) {
  // A 1024 x 768 monitor with its taskbar at the bottom, and a second one to its right.
  const RECT left{0, 0, 1024, 728};
  const RECT right{1024, 0, 2944, 1040};
  const std::vector<RECT> both{left, right};
  const std::vector<RECT> one{left};
  const struct {
    const char* name;
    RECT caption;
    const std::vector<RECT>* areas;
    bool held;
  } cases[] = {
      {"inside", {100, 100, 400, 123}, &one, true},
      {"off every screen", {-5000, -5000, -4700, -4977}, &both, false},
      {"above the screen, the window below it on it", {100, -30, 400, -7}, &one, false},
      {"32 pixels on the screen's left edge", {-268, 100, 32, 123}, &one, true},
      {"31 pixels there", {-269, 100, 31, 123}, &one, false},
      {"8 pixels above the taskbar", {100, 720, 400, 743}, &one, true},
      {"7 pixels above it", {100, 721, 400, 744}, &one, false},
      {"under the taskbar, on the monitor", {100, 730, 400, 753}, &one, false},
      {"on the second monitor", {1500, 100, 1800, 123}, &both, true},
      {"split, 24 and 16 pixels", {1000, 100, 1040, 123}, &both, false},
      {"where a monitor was unplugged", {1500, 100, 1800, 123}, &one, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CaptionCanBeHeld(c.caption, *c.areas), c.held) << c.name;
  }
}

TEST(WindowBase, AWindowIsMovedIntoAWorkAreaAsLittleAsItTakes) {
  const RECT work{0, 0, 1024, 728};
  const struct {
    const char* name;
    RECT window;
    RECT moved;
  } cases[] = {
      {"inside stays", {100, 100, 400, 500}, {100, 100, 400, 500}},
      {"off to the left", {-900, 100, -600, 500}, {0, 100, 300, 500}},
      {"off to the bottom right", {2000, 1500, 2300, 1900}, {724, 328, 1024, 728}},
      {"above", {100, -5000, 400, -4600}, {100, 0, 400, 400}},
      {"larger than the work area keeps its caption on it",
       {-50, 600, 1150, 1500},
       {0, 0, 1200, 900}},
  };
  for (const auto& c : cases) {
    const RECT moved = MovedInto(c.window, work);
    EXPECT_TRUE(EqualRect(&moved, &c.moved)) << c.name << ": " << moved.left << "," << moved.top
                                             << " " << moved.right << "," << moved.bottom;
  }
}

}  // namespace
}  // namespace dorvane
