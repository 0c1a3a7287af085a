// The application object (report text, owner window, message loop) and the timer, in-process.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "application.h"
#include "test_support.h"
#include "timer.h"

namespace dorvane {
namespace {

using test::App;
using test::Pump;

TEST(ExceptionReportText, AddsAFullStopAfterCharactersThatSortAfterIt) {
  static const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Stream write error", "Stream write error."},
      {"Unable to write to C:\\a\\SetUp.ini", "Unable to write to C:\\a\\SetUp.ini."},
      {"拒绝访问。", "拒绝访问。."},  // a double-byte last character: its bytes sort after '.'
      {"ends with a stop.", "ends with a stop."},
      {"ends with a bang!", "ends with a bang!"},    // '!' sorts before '.'
      {"ends with a dash -", "ends with a dash -"},  // so does '-'
      {"C:\\dir/", "C:\\dir/."},                     // '/' is the first character after '.'
      {"42", "42."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExceptionReportText(c.message), c.shown) << c.message;
}

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return DefWindowProcA(h, m, w, l);
}

HWND CreateMainWindow(Application& app) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &PlainProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "DorvaneTestMain";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "DorvaneTestMain", "Dorvane网络通行检查软件", WS_OVERLAPPEDWINDOW, 10,
                         10, 200, 100, app.Handle(), nullptr, wc.hInstance, nullptr);
}

TEST(Application, OwnerWindowCarriesTheTitleAndTheTaskbarButton) {
  Application& app = App();
  HWND owner = app.Handle();
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(test::ClassName(owner), "TApplication");
  EXPECT_EQ(test::WindowText(owner), "Dorvane呢网络通行检查软件");
  EXPECT_FALSE(IsWindowVisible(owner));  // until the main window shows itself
  EXPECT_EQ(GetWindowLongPtrA(owner, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
  EXPECT_EQ(GetWindowLongPtrA(owner, GWL_STYLE) & (WS_CAPTION | WS_SYSMENU),
            WS_CAPTION | WS_SYSMENU);

  app.SetOwnerVisible(true);
  EXPECT_TRUE(IsWindowVisible(owner));
  RECT r;
  GetWindowRect(owner, &r);
  EXPECT_EQ(r.right - r.left, 0);
  app.SetOwnerVisible(false);
  EXPECT_FALSE(IsWindowVisible(owner));
}

TEST(Application, TaskbarCloseReachesTheMainWindowAndItsEndEndsTheLoop) {
  Application& app = App();
  HWND main = CreateMainWindow(app);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(GetWindow(main, GW_OWNER), app.Handle());
  app.SetMainWindow(main);

  // The taskbar menu's close: the owner passes it on as WM_CLOSE, which (here, unasked)
  // destroys the main window; that posts the quit message Run returns on.
  SendMessageA(app.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(IsWindow(main));  // posted, not sent
  EXPECT_EQ(app.Run(), 0);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_EQ(app.MainWindow(), nullptr);
  EXPECT_TRUE(IsWindow(app.Handle()));
}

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
