// The application object (report text, owner window, message loop), in-process.
#include <windows.h>

#include <gtest/gtest.h>

#include "application.h"
#include "test_support.h"

namespace dorvane {
namespace {

using test::App;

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

}  // namespace
}  // namespace dorvane
