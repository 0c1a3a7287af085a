// Two monitors of different scales: the notification icon is sized for the taskbar's monitor,
// the plain warning's font for the monitor it is shown on, and a window that was away in the
// notification area while its monitor's scale changed comes back laid out at the new one.
// Wine has one dpi for every monitor and never sends WM_DPICHANGED: the tests send the message
// as Windows does, or make a window whose own dpi is not its monitor's (a dpi-unaware one).
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// A shell that holds every icon it is handed and notes the size of each one it is given.
struct NotingShell {
  static inline std::vector<std::pair<DWORD, int>> calls;  // message, icon width (0: none)
  static BOOL Notify(DWORD message, NOTIFYICONDATAA* data) {
    calls.emplace_back(message, (data->uFlags & NIF_ICON) ? IconWidth(data->hIcon) : 0);
    return TRUE;
  }
};

int g_taskbarIconSize = 0;
int TaskbarIconSizeNow() { return g_taskbarIconSize; }

// The taskbar's scale changes while the window is away in the notification area: the icon is
// made again at the new size. Windows tells every top-level window, a hidden one too, with
// WM_SETTINGCHANGE and WM_DISPLAYCHANGE, and the shell sends TaskbarCreated once its taskbar is
// made again; WM_DPICHANGED reaches a window whose own monitor's scale changed. Wine sends none
// of them for a scale change (its scale is fixed while its server runs): the test sends each as
// Windows does and gives the taskbar its new size through the icon's size source.
DISPLAY_SCALE_TEST_F(TwoMonitors, TheNotificationIconIsMadeAgainWhenTheTaskbarsScaleChanges) {
  const int base = SystemMetricAt(SM_CXSMICON, SystemDpi());
  const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  SetShellNotify(&NotingShell::Notify);
  SetTaskbarIconSize(&TaskbarIconSizeNow);
  g_taskbarIconSize = base;
  form_->Show();
  SendMessageA(Form(), ids::kTrayCallbackMessage, 1, WM_LBUTTONDOWN);  // away into the icon
  ASSERT_FALSE(IsWindowVisible(Form()));
  const std::vector<std::pair<DWORD, int>> noCall;

  const struct {
    const char* name;
    std::function<void()> send;
    DWORD call;  // what the shell is handed
  } cases[] = {
      {"WM_SETTINGCHANGE",
       [] { SendMessageW(Form(), WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0); }, NIM_MODIFY},
      {"WM_DISPLAYCHANGE",
       [] { SendMessageW(Form(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768)); }, NIM_MODIFY},
      {"TaskbarCreated", [&] { SendMessageW(Form(), taskbarCreated, 0, 0); }, NIM_ADD},
      {"WM_DPICHANGED",
       [] {
         const int dpi = DpiOfWindow(Form()) == 144 ? 192 : 144;
         test::SendDpiChanged(Form(), dpi, TForm1::kClientWidth, TForm1::kClientHeight);
       },
       NIM_MODIFY},
  };
  const int sizes[] = {32, 20};
  for (const auto& c : cases) {
    for (int size : sizes) {
      SCOPED_TRACE(std::string(c.name) + " to " + std::to_string(size));
      if (IconWidth(form_->Tray().Record().hIcon) == size) continue;
      g_taskbarIconSize = size;
      NotingShell::calls.clear();
      c.send();
      EXPECT_EQ(IconWidth(form_->Tray().Record().hIcon), size);
      ASSERT_FALSE(NotingShell::calls.empty()) << "the shell was not handed the icon";
      EXPECT_EQ(NotingShell::calls.front(), std::make_pair(c.call, size));
      // Told again with nothing changed, the icon is left as it is.
      NotingShell::calls.clear();
      if (c.call == NIM_MODIFY) {
        c.send();
        EXPECT_EQ(NotingShell::calls, noCall);
      }
    }
  }
  EXPECT_FALSE(IsWindowVisible(Form())) << "every message came while the window was hidden";
  SetTaskbarIconSize(nullptr);
  SetShellNotify(nullptr);
  test::SendDpiChanged(Form(), SystemDpi(), TForm1::kClientWidth, TForm1::kClientHeight);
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

// A window shown again where it was, after the monitor it was on went away (here: it was put
// where no monitor is, or with its caption out of reach), comes back on the nearest work area,
// laid out at that monitor's dpi; one whose caption can still be taken hold of stays put.
DISPLAY_SCALE_TEST_F(TwoMonitors, AWindowShownAgainComesBackOnAWorkAreaWhenItsCaptionIsOutOfReach) {
  const int now = DpiOfWindow(Form());
  form_->Show();
  RECT place;
  GetWindowRect(Form(), &place);
  POINT client{0, 0};
  ClientToScreen(Form(), &client);
  const int captionBottom = client.y - place.top;  // the frame's top and the caption
  MONITORINFO primary{};
  primary.cbSize = sizeof primary;
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary);
  const RECT work = primary.rcWork;
  const struct {
    const char* name;
    POINT at;
    bool moved;
    int dpiBefore;  // laid out at this dpi before it was hidden; 0: the monitor's own
  } cases[] = {
      {"off every screen", {-5000, -5000}, true, 0},
      {"past the screen's bottom right", {work.right + 3000, work.bottom + 3000}, true, 0},
      {"the caption above the screen, the window on it",
       {work.left + 100, work.top - captionBottom + 4},
       true,
       0},
      {"off every screen, laid out at another dpi", {-5000, -5000}, true, now == 144 ? 192 : 144},
      {"a corner off the screen, the caption within reach",
       {work.left - 100, work.top + 50},
       false,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.dpiBefore) {
      test::SendDpiChanged(Form(), c.dpiBefore, TForm1::kClientWidth, TForm1::kClientHeight);
      ASSERT_EQ(form_->Dpi(), c.dpiBefore);
    }
    SendMessageA(Form(), ids::kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
    ASSERT_FALSE(IsWindowVisible(Form()));
    SetWindowPos(Form(), nullptr, c.at.x, c.at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(Form(), ids::kTrayCallbackMessage, 1, WM_RBUTTONDOWN);
    ASSERT_TRUE(IsWindowVisible(Form()));
    GetWindowRect(Form(), &place);
    if (!c.moved) {
      EXPECT_EQ(place.left, c.at.x) << "shown where it was";
      EXPECT_EQ(place.top, c.at.y) << "shown where it was";
      continue;
    }
    EXPECT_EQ(form_->Dpi(), now);
    RECT clientArea;
    GetClientRect(Form(), &clientArea);
    EXPECT_EQ(clientArea.right, Scale(TForm1::kClientWidth, now));
    // The whole window on the work area, not just its caption (or, taller than the work area,
    // its top-left corner at the work area's).
    const RECT inside = MovedInto(place, work);
    EXPECT_TRUE(EqualRect(&inside, &place))
        << place.left << "," << place.top << " " << place.right << "," << place.bottom;
  }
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
