// The timer: when a change restarts its count, and a tick that fails.
#include <windows.h>

#include <gtest/gtest.h>

#include "application.h"
#include "test_support.h"
#include "timer.h"

namespace dorvane {
namespace {

using test::App;
using test::Pump;

// Whether a change restarts the count, told apart by the order of two timers' ticks, not by
// clock readings, which a busy machine stretches: armed for 2000 ms and changed about 100 ms
// later, the timer ticks at most 1900 ms after the change unless it restarts, and 2001 ms after
// it if it does. A reference armed just before the change for 1950 ms ticks between the two, and
// expired timers always come in the order of their expiry.
TEST(Win32Timer, OnlyARealChangeRestartsTheCount) {
  App();
  static const struct {
    const char* change;
    void (*apply)(Win32Timer&);
    bool restarts;
  } cases[] = {
      {"same interval", [](Win32Timer& t) { t.SetInterval(2000); }, false},
      {"enable while enabled", [](Win32Timer& t) { t.SetEnabled(true); }, false},
      {"different interval", [](Win32Timer& t) { t.SetInterval(2001); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    int order = 0, tested = 0, reference = 0;
    Win32Timer timer([&] {
      if (!tested) tested = ++order;
    });
    Win32Timer referenceTimer([&] {
      if (!reference) reference = ++order;
    });
    timer.SetInterval(2000);
    const DWORD armed = GetTickCount();
    Pump(100);
    referenceTimer.SetInterval(1950);
    c.apply(timer);
    ASSERT_LT(GetTickCount() - armed, 1900u) << "the change came too late to tell the two apart";
    const DWORD start = GetTickCount();
    while ((!tested || !reference) && GetTickCount() - start < 20000) Pump(10);
    ASSERT_TRUE(tested && reference);
    if (c.restarts) {
      EXPECT_GT(tested, reference) << "the change did not restart the timer";
    } else {
      EXPECT_LT(tested, reference) << "the change restarted the timer";
    }
  }
}

TEST(Win32Timer, AFailingTickIsReportedAndTheTimerRunsOn) {
  Application& app = App();
  int ticks = 0;
  Win32Timer timer([&] {
    if (++ticks == 1) throw AppError("Stream write error");
  });
  timer.SetInterval(50);

  std::string text;
  bool hasIcon = false;
  test::BoxWatcher watcher(app.Title(), [&](HWND box) {
    const auto children = test::Children(box);
    hasIcon = test::ShowsIcon(children);
    for (const auto& child : children) {
      if (child.id == 0xFFFF) text = child.text;
    }
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  // The first tick blocks in the report's box (which pumps, so ticks go on under it).
  while (ticks < 3) Pump(10);
  watcher.Join();
  timer.SetEnabled(false);
  EXPECT_EQ(text, "Stream write error.");
  EXPECT_TRUE(hasIcon);
  EXPECT_GE(ticks, 3);
}

}  // namespace
}  // namespace dorvane
