// Two monitors of different scales: the notification icon is sized for the taskbar's monitor,
// the plain warning's font for the monitor it is shown on, and a window that was away in the
// notification area while its monitor's scale changed comes back laid out at the new one.
// Wine has one dpi for every monitor and never sends WM_DPICHANGED: the tests send the message
// as Windows does, or make a window whose own dpi is not its monitor's (a dpi-unaware one).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "controls.h"
#include "dialogs.h"
#include "dpi.h"
#include "form_fixture.h"
#include "tray_icon.h"

namespace dorvane {
namespace {

using test::FontHeight;
using test::IconWidth;

class TwoMonitors : public test::FormFixture {};

// The shell draws the notification area on its taskbar, at that monitor's scale; the main
// window on another monitor changes nothing there.
TEST_F(TwoMonitors, TheNotificationIconIsSizedForTheTaskbarsMonitorNotTheWindows) {
  HMONITOR taskbarMonitor = TaskbarMonitor();
  if (HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr)) {
    EXPECT_EQ(taskbarMonitor, MonitorFromWindow(taskbar, MONITOR_DEFAULTTONULL));
  } else {
    EXPECT_EQ(taskbarMonitor, MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
  }
  // Under Wine every monitor has the system's dpi, the taskbar's included.
  const int taskbarSize = SystemMetricAt(SM_CXSMICON, SystemDpi());
  EXPECT_EQ(TrayIconSize(taskbarMonitor), taskbarSize);

  form_->Show();  // adds the icon
  EXPECT_EQ(IconWidth(form_->Tray().Record().hIcon), taskbarSize) << "as added";
  for (int dpi : test::kScales) {
    test::SendDpiChanged(Form(), dpi, TForm1::kClientWidth, TForm1::kClientHeight);
    ASSERT_EQ(form_->Dpi(), dpi);
    // A status change refreshes the icon.
    form_->Tray().Update();
    EXPECT_EQ(IconWidth(form_->Tray().Record().hIcon), taskbarSize)
        << "window at " << dpi << " dpi";
  }
  test::SendDpiChanged(Form(), SystemDpi(), TForm1::kClientWidth, TForm1::kClientHeight);
  SendMessageA(Form(), ids::kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
  form_->Tray().Remove();
}

// Hidden with a left press on the icon, the window misses the change of its monitor's scale
// (here: it was laid out at another dpi than the one the system now gives it); shown again
// with a right press, it is laid out at its monitor's dpi before it appears.
TEST_F(TwoMonitors, AWindowHiddenWhileTheScaleChangedIsLaidOutAgainWhenShown) {
  const int now = DpiOfWindow(Form());
  const int before = now == 144 ? 192 : 144;
  form_->Show();
  test::SendDpiChanged(Form(), before, TForm1::kClientWidth, TForm1::kClientHeight);
  ASSERT_EQ(form_->Dpi(), before);
  SendMessageA(Form(), ids::kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
  ASSERT_FALSE(IsWindowVisible(Form()));
  RECT placeBefore;
  GetWindowRect(Form(), &placeBefore);

  SendMessageA(Form(), ids::kTrayCallbackMessage, 1, WM_RBUTTONDOWN);
  ASSERT_TRUE(IsWindowVisible(Form()));
  EXPECT_EQ(form_->Dpi(), now);
  RECT client, place;
  GetClientRect(Form(), &client);
  GetWindowRect(Form(), &place);
  EXPECT_EQ(client.right, Scale(TForm1::kClientWidth, now));
  EXPECT_EQ(client.bottom, Scale(TForm1::kClientHeight, now));
  EXPECT_EQ(place.left, placeBefore.left) << "shown where it was";
  EXPECT_EQ(place.top, placeBefore.top) << "shown where it was";
  HWND interval = GetDlgItem(Settings(), ids::Label2);
  EXPECT_EQ(FontHeight(interval), Scale(12, now));
  EXPECT_EQ(HwndRectInParent(interval).left, Scale(10, now));

  SendMessageA(Form(), ids::kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
  form_->Tray().Remove();
}

// The plain warning is shown centred on the primary screen and takes the message font of that
// monitor's scale, not of the window it is opened from. Wine shows no second monitor: the
// window it is opened from is a dpi-unaware one, which reports 96 dpi on a monitor of another
// scale, as such a window does on Windows. At 96 dpi the two cannot differ; the runs at the other
// display scales show it.
DISPLAY_SCALE_TEST_F(TwoMonitors, ThePlainWarningTakesTheFontOfItsMonitorAtTheDisplayScale) {
  using SetContext = HANDLE(WINAPI*)(HANDLE);
  auto setContext = reinterpret_cast<SetContext>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("user32.dll"), "SetThreadDpiAwarenessContext")));
  LOGFONTW unused{};
  if (!setContext || !MessageFontAt(96, unused)) GTEST_SKIP() << "the system knows only one dpi";
  const HANDLE unaware = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-1));
  const HANDLE previous = setContext(unaware);
  HWND owner = CreateWindowExA(0, "STATIC", "unaware", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                               200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  setContext(previous);
  ASSERT_NE(owner, nullptr);
  SetForegroundWindow(owner);
  SetActiveWindow(owner);
  ASSERT_EQ(GetActiveWindow(), owner) << "the warning's owner is the active window";
  const int system = SystemDpi();
  if (system != 96) {
    ASSERT_EQ(DpiOfWindow(owner), 96) << "the owner reports its own dpi, not its monitor's";
  }

  int labelFont = 0, buttonFont = 0, boxDpi = 0;
  std::thread user([&] {
    HWND box = test::WaitForDialog(test::App().Title());
    if (!box) return;
    boxDpi = DpiOfMonitor(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST));
    labelFont = FontHeight(GetDlgItem(box, 0xFFFF));
    buttonFont = FontHeight(GetDlgItem(box, IDOK));
    PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    if (!test::WaitGone(box)) EndDialog(box, IDOK);
  });
  ShowPlainWarning("地址过多将会影响其它网络软件传输！请慎重！");
  user.join();
  DestroyWindow(owner);

  ASSERT_NE(boxDpi, 0) << "no warning came up";
  LOGFONTW expected{};
  ASSERT_TRUE(MessageFontAt(boxDpi, expected));
  const int expectedHeight = expected.lfHeight < 0 ? -expected.lfHeight : expected.lfHeight;
  EXPECT_EQ(labelFont, expectedHeight) << "the text, on a monitor at " << boxDpi << " dpi";
  EXPECT_EQ(buttonFont, expectedHeight) << "the button, on a monitor at " << boxDpi << " dpi";
}

}  // namespace
}  // namespace dorvane
