// End-to-end scenarios of the window's life beside the desktop, each with the desktop to itself
// (which window is in front, where the keyboard focus is and the user's regional settings are
// shared by every program on it): the notification-area icon hiding and showing the window, a
// status change while it is hidden, the exit question answered No, the interval field corrected
// as the focus leaves it, the hints, and a change of the regional settings.
//
// Usage: e2e_desktop [gtest flags] PATH\TO\Dorvane.exe RUNS_FOLDER
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "driver.h"
#include "pointer.h"
#include "scenario_support.h"
#include "ui/control_ids.h"

namespace dorvane::e2e {
namespace {

namespace ids = dorvane::ids;

// The hidden owner window whose visibility decides whether the program has a taskbar button.
HWND OwnerOf(const App& app) {
  HWND owner = FindProcessWindow(app.Pid(), L"TApplication");
  if (!owner) throw DriverError("the program has no TApplication window");
  return owner;
}

// The first visible, not always-on-top window in the desktop's stacking order: the one a person
// sees in front of the others (the taskbar stays above everything).
HWND FrontWindow() {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (!IsWindowVisible(w) || (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST)) continue;
    RECT r;
    if (!GetWindowRect(w, &r) || r.right <= r.left || r.bottom <= r.top) continue;
    return w;
  }
  return nullptr;
}

// Another program's window in front, the one the user works in: a visible top-level window on a
// thread of this process with a message loop of its own, so it answers its activation.
class OtherWindow {
 public:
  OtherWindow() {
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, made] {
      hwnd_ =
          CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20,
                          20, 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
      threadId_ = GetCurrentThreadId();
      SetEvent(made);
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
      if (hwnd_) DestroyWindow(hwnd_);
    });
    WaitForSingleObject(made, INFINITE);
    CloseHandle(made);
    if (!hwnd_) {
      End();
      throw DriverError("cannot create the other program's window");
    }
  }
  ~OtherWindow() { End(); }
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;
  HWND Handle() const { return hwnd_; }

 private:
  void End() {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    if (thread_.joinable()) thread_.join();
  }
  std::thread thread_;
  HWND hwnd_ = nullptr;
  DWORD threadId_ = 0;
};

// The user's short date format in the prefix, put back as it was when the scope ends: every
// later test of the run reads it at its program's start.
class ShortDateKept {
 public:
  ShortDateKept() {
    DWORD size = sizeof value_;
    RegGetValueW(HKEY_CURRENT_USER, kKey, L"sShortDate", RRF_RT_REG_SZ, nullptr, value_, &size);
  }
  ~ShortDateKept() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegSetValueExW(key, L"sShortDate", 0, REG_SZ, reinterpret_cast<const BYTE*>(value_),
                   static_cast<DWORD>((wcslen(value_) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  ShortDateKept(const ShortDateKept&) = delete;
  ShortDateKept& operator=(const ShortDateKept&) = delete;

 private:
  static constexpr const wchar_t* kKey = L"Control Panel\\International";
  wchar_t value_[80] = L"yyyy/M/d";
};

// Every stamp a line made between `from` and `to` (local times) may carry once the short date
// is yyyy-MM-dd: that date, then a space and the time as H:mm:ss, which is left out when the
// second is midnight.
std::vector<std::wstring> StampsBetween(const SYSTEMTIME& from, const SYSTEMTIME& to) {
  auto seconds = [](const SYSTEMTIME& t) {
    FILETIME f{};
    SystemTimeToFileTime(&t, &f);
    return ((static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000000u;
  };
  std::vector<std::wstring> stamps;
  for (ULONGLONG at = seconds(from); at <= seconds(to); ++at) {
    const ULONGLONG ticks = at * 10000000u;
    const FILETIME f{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME t{};
    FileTimeToSystemTime(&f, &t);
    wchar_t stamp[32];
    if (t.wHour == 0 && t.wMinute == 0 && t.wSecond == 0)
      swprintf(stamp, 32, L"%04u-%02u-%02u", t.wYear, t.wMonth, t.wDay);
    else
      swprintf(stamp, 32, L"%04u-%02u-%02u %u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
               t.wMinute, t.wSecond);
    stamps.push_back(stamp);
  }
  return stamps;
}

// ---------------------------------------------------------------------------------------------
// Regional settings

// The user changes the short date format to yyyy-MM-dd while the program runs. Lines logged
// before Windows announces the change keep the format read at start; once WM_SETTINGCHANGE has
// come, the next line has the new one.
TEST(RegionalSettings, AChangeWhileRunningReachesTheNextLogLine) {
  ShortDateKept kept;
  HttpResponder http;
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({http.Url()}));
  folder.Write("SetUp.ini", "[TimeSet]\r\ntime=600\r\n");
  App app(g_exe, folder);
  // The library that changes the settings from inside the program, and its loader, are of the
  // program's width: built in the program's own tree.
  const std::wstring helpers = HelpersBeside(g_exe);
  LoadIntoProgram(app, helpers + L"\\e2e_load_library.exe", helpers + L"\\e2e_regional_change.dll");

  app.Send(ids::ToolButton1);
  auto log = Log(app);
  ASSERT_EQ(log.size(), 2u) << Show(log);
  EXPECT_TRUE(IsLogLine(log[1], kWentUp)) << "before the announcement: " << Show(log[1]);

  SendWaiting(app.Main(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"),
              "WM_SETTINGCHANGE");
  http.Stop();
  SYSTEMTIME passFrom, passTo;
  GetLocalTime(&passFrom);
  app.Send(ids::ToolButton1);
  GetLocalTime(&passTo);
  log = Log(app);
  ASSERT_EQ(log.size(), 3u) << Show(log);
  const size_t eventAt = log[2].rfind(kWentDown);
  ASSERT_NE(eventAt, std::wstring::npos) << Show(log[2]);
  EXPECT_EQ(eventAt + kWentDown.size(), log[2].size()) << Show(log[2]);
  // The new date, and the time in its own format, H:mm:ss, of a second the pass ran in (left
  // out only when that second is midnight).
  const auto stamps = StampsBetween(passFrom, passTo);
  std::string allowed;
  for (const auto& stamp : stamps) allowed += " \"" + Show(stamp) + "\"";
  const bool stamped =
      std::find(stamps.begin(), stamps.end(), log[2].substr(0, eventAt)) != stamps.end();
  EXPECT_TRUE(stamped) << Show(log[2]) << "; a stamp of the pass is one of" << allowed;
}

// ---------------------------------------------------------------------------------------------
// Notification-area icon

// A left press on the icon hides the window, a right press shows it, and every other mouse
// message is ignored, a second press of the same button included. Hiding and showing many
// times keeps the one icon, keyed by the main window and identifier 1, and takes the taskbar
// button away and back with the window; the confirmed exit removes it.
TEST(ShellFocus, TrayPressesKeepOneIconAndExitRemovesIt) {
  HttpResponder http;
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({http.Url()}));
  App app(g_exe, folder);
  const HWND owner = OwnerOf(app);
  ASSERT_TRUE(app.TrayIconPresent()) << "no icon after start";
  ASSERT_TRUE(IsWindowVisible(owner)) << "no taskbar button after start";

  // What the icon's callback may bring besides the presses that act.
  static const UINT kIgnoredWhileHidden[] = {WM_RBUTTONUP, WM_LBUTTONDBLCLK, WM_MOUSEMOVE,
                                             WM_MBUTTONDOWN, WM_LBUTTONDOWN};
  static const UINT kIgnoredWhileShown[] = {WM_LBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONDOWN};
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    app.Tray(WM_LBUTTONDOWN);
    EXPECT_FALSE(app.MainVisible()) << "a left press left the window shown";
    EXPECT_FALSE(IsWindowVisible(owner)) << "the taskbar button stayed";
    EXPECT_TRUE(app.TrayIconPresent()) << "hiding lost the icon";
    for (UINT mouse : kIgnoredWhileHidden) {
      app.Tray(mouse);
      EXPECT_FALSE(app.MainVisible()) << "the window shows after mouse message " << mouse;
      EXPECT_FALSE(IsWindowVisible(owner))
          << "the taskbar button is back after mouse message " << mouse;
    }

    app.Tray(WM_RBUTTONDOWN);
    EXPECT_TRUE(app.MainVisible()) << "a right press did not show the window";
    EXPECT_TRUE(IsWindowVisible(owner)) << "the taskbar button did not come back";
    EXPECT_TRUE(WaitUntil([&] { return FrontWindow() == app.Main(); }))
        << "the window is not in front";
    EXPECT_TRUE(WaitUntil([&] { return ThreadState(app).hwndActive == app.Main(); }))
        << "the window is not the active one";
    EXPECT_TRUE(app.TrayIconPresent()) << "showing lost the icon";
    for (UINT mouse : kIgnoredWhileShown) {
      app.Tray(mouse);
      EXPECT_TRUE(app.MainVisible()) << "the window is hidden after mouse message " << mouse;
      EXPECT_TRUE(IsWindowVisible(owner))
          << "the taskbar button is gone after mouse message " << mouse;
    }
  }
  EXPECT_TRUE(app.Boxes().empty());

  // No to the session's question: the session does not end, and the icon the question took
  // away is back.
  EXPECT_EQ(QueryEndSession(app, 0, IDNO), 0);
  EXPECT_TRUE(app.TrayIconPresent()) << "No did not give the icon back";
  EXPECT_TRUE(app.Running());

  // Yes ends the program by itself, whether or not Windows goes on to say the session ended.
  // The shell forgets the icon of a window that is destroyed, so which of the two removed it
  // cannot be told from here; the form's own tests watch the program take it away.
  EXPECT_NE(QueryEndSession(app, 0, IDYES), 0);
  ASSERT_TRUE(app.WaitExit()) << "Yes to the session's question did not end the program";
  EXPECT_FALSE(app.TrayIconPresent()) << "the icon outlived the program";
}

// A pass that changes the status while the window is put away refreshes the icon only: the
// window stays hidden, inactive and out of the foreground while the user works in another
// program, and the log and banner follow.
// Alone, and with that other program's window brought to the front first: under Wine, what
// becomes of the activation once our window hides depends on the X display's focus as other
// programs left it (after a Wine session of another prefix on the same display, our hidden
// window was made active again within 50 ms, with no pass run at all).
TEST(ShellFocus, StatusChangeWhileHiddenLeavesTheWindowHidden) {
  HttpResponder http;
  http.Stop();
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({http.Url()}));
  App app(g_exe, folder);
  const HWND owner = OwnerOf(app);
  ASSERT_EQ(Show(app.Text(ids::Panel2)), Show(kUnchecked));

  app.Tray(WM_LBUTTONDOWN);
  ASSERT_FALSE(app.MainVisible());
  OtherWindow other;
  SetForegroundWindow(other.Handle());
  // The same state before the passes as after them: what follows checks that they kept it.
  ASSERT_TRUE(WaitUntil([&] {
    return GetForegroundWindow() == other.Handle() && ThreadState(app).hwndActive != app.Main();
  })) << "the other program's window did not come to the front";

  static const struct {
    bool serving;
    const wchar_t* banner;
    const wchar_t* logged;
  } kSteps[] = {
      {true, L"网络通路", L": 网络通路"},
      {false, L"网络连接中断", L": 网络连接中断"},
  };
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.serving ? "up" : "down");
    if (s.serving)
      http.Start();
    else
      http.Stop();
    const size_t before = Log(app).size();
    app.Send(ids::ToolButton1);
    EXPECT_EQ(Show(app.Text(ids::Panel2)), Show(s.banner));
    const auto log = Log(app);
    ASSERT_EQ(log.size(), before + 1) << Show(log);
    EXPECT_TRUE(IsLogLine(log.back(), s.logged)) << Show(log.back());

    EXPECT_FALSE(app.MainVisible()) << "the status change showed the window";
    EXPECT_FALSE(IsWindowVisible(owner)) << "the status change brought the taskbar button back";
    EXPECT_EQ(GetForegroundWindow(), other.Handle()) << "the status change took the foreground";
    EXPECT_NE(ThreadState(app).hwndActive, app.Main()) << "the hidden window was activated";
    EXPECT_TRUE(app.TrayIconPresent());
    EXPECT_TRUE(app.Boxes().empty());
  }
}

// ---------------------------------------------------------------------------------------------
// Interval field

// What reaches the field, typed key by key into the selected text or pasted over it, and what
// the field shows once the focus has moved to Apply; Apply stores and logs the value it read.
TEST(ShellFocus, IntervalFieldIsCorrectedAsTheFocusLeavesAndApplyUsesItsValue) {
  static const struct {
    const char* name;
    bool typed;           // typed as characters; otherwise pasted over the whole text
    const wchar_t* keys;  // what is typed or pasted
    const wchar_t* held;  // what the field holds before the focus leaves it
    const wchar_t* shown;
    int applied;
  } kCases[] = {
      {"typed 5", true, L"5", L"5", L"10", 10},
      {"typed 700", true, L"700", L"700", L"600", 600},
      {"typed letters refused", true, L"a2b0z", L"20", L"20", 20},
      {"pasted letters", false, L"abc", L"abc", L"abc", 10},
      {"pasted empty", false, L"", L"", L"", 10},
      {"pasted sign", false, L"-", L"-", L"-", 10},
  };
  for (const auto& c : kCases) {
    Case(c.name, [&] {
      ScenarioFolder folder(g_runs, RunName(c.name));
      folder.Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl()}));
      folder.Write("SetUp.ini", "[TimeSet]\r\ntime=45\r\n");
      App app(g_exe, folder);
      app.Command(ids::ToolButton7);
      Expect([&] { return app.Visible(ids::SpinEdit1); }, "the settings page");
      const HWND field = app.Control(ids::SpinEdit1);

      // The window is brought to the front, as a person clicking its caption would, and a
      // click puts the focus into the field.
      SetForegroundWindow(app.Main());
      Expect([&] { return ThreadState(app).hwndActive == app.Main(); }, "the window to be active");
      SendWaiting(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4), "WM_LBUTTONDOWN");
      SendWaiting(field, WM_LBUTTONUP, 0, MAKELPARAM(4, 4), "WM_LBUTTONUP");
      ASSERT_EQ(ThreadState(app).hwndFocus, field) << "the click did not focus the field";
      if (c.typed) {
        // Selected first, so that the keys replace the text.
        SendWaiting(field, EM_SETSEL, 0, -1, "EM_SETSEL");
        for (const wchar_t* k = c.keys; *k; ++k) SendWaiting(field, WM_CHAR, *k, 1, "WM_CHAR");
      } else {
        app.SetText(ids::SpinEdit1, c.keys);
      }
      EXPECT_EQ(Show(app.Text(ids::SpinEdit1)), Show(c.held));
      ASSERT_TRUE(app.Enabled(ids::Button1)) << "the change did not enable Apply";

      const size_t before = Log(app).size();
      app.Click(ids::Button1);
      Expect([&] { return Log(app).size() == before + 1; }, "the interval line");
      app.Settle();
      EXPECT_EQ(Show(app.Text(ids::SpinEdit1)), Show(c.shown));
      const std::wstring event = L": 检测间隔设" + std::to_wstring(c.applied) + L"秒";
      EXPECT_TRUE(IsLogLine(Log(app).back(), event)) << Show(Log(app).back());
      EXPECT_EQ(folder.Read("SetUp.ini").value_or("<missing>"),
                "[TimeSet]\r\ntime=" + std::to_string(c.applied) + "\r\n");
      EXPECT_FALSE(app.Enabled(ids::Button1));
      EXPECT_TRUE(app.Boxes().empty());
    });
  }
}

// ---------------------------------------------------------------------------------------------
// Hints

struct TipSearch {
  DWORD pid;
  HWND visible;
};

BOOL CALLBACK FindVisibleTip(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<TipSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != search->pid || ClassName(hwnd) != L"tooltips_class32" || !IsWindowVisible(hwnd)) {
    return TRUE;
  }
  search->visible = hwnd;
  return FALSE;
}

// The program's hint, whichever of its hint windows shows it, and where.
struct Tip {
  DWORD pid;
  HWND Shown() const {
    TipSearch search{pid, nullptr};
    EnumWindows(FindVisibleTip, reinterpret_cast<LPARAM>(&search));
    return search.visible;
  }
  bool Visible() const { return Shown() != nullptr; }
  // The text of the hint shown now, as the hint window itself answers for it; none when no
  // hint shows.
  std::wstring Text() const {
    HWND shown = Shown();
    return shown ? App::Text(shown) : std::wstring();
  }
  bool Shows(const std::wstring& text) const {
    if (!Visible()) return false;
    lastSeen = Text();
    return lastSeen == text;
  }
  // The last text Shows saw, for a failure message: by the time a wait gives up, the hint it
  // saw may be gone.
  mutable std::wstring lastSeen;
  RECT Rect() const {
    RECT r{};
    if (HWND shown = Shown()) GetWindowRect(shown, &r);
    return r;
  }
};

// Moves the pointer to the middle of `control` as a hand on the mouse would (through xdotool:
// pointer.h says why), and returns when the program has taken the move in and handled it.
// Returns when the desktop took the move in (a GetTickCount64 reading): what the program's hint
// timers count from, unlike the start of xdotool, which takes its own while to run.
ULONGLONG PointAt(const App& app, HWND control, const std::function<std::string()>& state) {
  RECT r;
  GetWindowRect(control, &r);
  POINT target{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // A pointer already there (left by an earlier run on this display) would make no move at
  // all, and the program, whose window came up under it, would not know of it.
  POINT now{};
  GetCursorPos(&now);
  if (now.x == target.x && now.y == target.y) ++target.x;
  // The sign that the move is done is the desktop's: new input, and the pointer at the target.
  const DWORD before =
      StartXdotool(L"mousemove " + std::to_wstring(target.x) + L" " + std::to_wstring(target.y));
  DWORD took = before;
  const bool arrived = WaitUntil([&] {
    POINT at{};
    GetCursorPos(&at);
    took = LastInputTime();
    return took != before && at.x == target.x && at.y == target.y;
  });
  const ULONGLONG tookAt = GetTickCount64() - static_cast<DWORD>(GetTickCount() - took);
  if (!arrived)
    throw DriverError("the pointer did not reach (" + std::to_string(target.x) + "," +
                      std::to_string(target.y) + "); " + state());
  // The move is in the program's input queue now. A message sent to it is answered before it
  // takes the move out; the second is answered only once it has handled the move. Without
  // this, the next move could join this one in the queue, and the program would never see the
  // pointer here.
  app.Settle();
  app.Settle();
  return tookAt;
}

// Milliseconds from `start` (a GetTickCount64 reading) until `done` holds, or throws after
// `timeoutMs`.
ULONGLONG MillisecondsUntil(ULONGLONG start, const std::function<bool()>& done,
                            const std::string& what, DWORD timeoutMs,
                            const std::function<std::string()>& state) {
  if (!WaitUntil(done, timeoutMs))
    throw DriverError("timed out waiting for " + Show(FromAnsi(what)) + "; " + state());
  return GetTickCount64() - start;
}

// What decides where a pointer move goes, for a failure message: the pointer, the window under
// it, the foreground window and who holds the mouse capture.
std::string Describe(HWND w) {
  if (!w) return "none";
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  RECT r{};
  GetWindowRect(w, &r);
  char text[200];
  std::snprintf(text, sizeof text, "%s pid %lu (%ld,%ld)-(%ld,%ld)", Show(ClassName(w)).c_str(),
                static_cast<unsigned long>(pid), r.left, r.top, r.right, r.bottom);
  return text;
}

std::string PointerState(const App& app) {
  POINT at{};
  GetCursorPos(&at);
  GUITHREADINFO front{};
  front.cbSize = sizeof front;
  GetGUIThreadInfo(0, &front);
  const GUITHREADINFO own = ThreadState(app);
  return "pointer (" + std::to_string(at.x) + "," + std::to_string(at.y) + ") over " +
         Describe(WindowFromPoint(at)) + "; foreground " + Describe(GetForegroundWindow()) +
         ", its capture " + Describe(front.hwndCapture) + "; the program's active " +
         Describe(own.hwndActive) + ", capture " + Describe(own.hwndCapture) + "; main " +
         Describe(app.Main()) + " (program pid " + std::to_string(app.Pid()) + ")";
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Milliseconds from a QueryPerformanceCounter reading, for times shorter than a tick.
double PreciseMilliseconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Milliseconds the program takes to turn to the log page and back to the settings page, as the
// toolbar does, with the drawing that follows each turn: a message handled, controls shown and
// hidden, text drawn, as in a hint's coming and going.
double PageTurns(const App& app) {
  const double start = PreciseMilliseconds();
  for (int id : {ids::ToolButton9, ids::ToolButton7}) {
    app.Send(id);
    // The first answer can come before the drawing, the second only after it.
    app.Settle();
    app.Settle();
  }
  return PreciseMilliseconds() - start;
}

// The folder this driver runs from, in the x86-64 tree beside that tree's own Dorvane.exe.
std::wstring OwnFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.find_last_of(L"\\/"));
}

// How many times longer the program of `app` takes over the same work than the x86-64 build
// of the same source on this machine, measured now: 1 for the x86-64 program itself. The i686
// program runs emulated where the kernel runs no 32-bit code and answers several times more
// slowly there, and at about the same speed where it does. An x86-64 copy started beside it
// (this driver's own tree's) takes turns with it, as in the soak, so load from elsewhere weighs
// on both alike; the medians' ratio, never below 1.
double MeasuredSlowdown(const App& app) {
  if (!g_i686) return 1.0;
  const std::wstring reference = OwnFolder() + L"\\..\\..\\src\\app\\Dorvane.exe";
  if (ExecutableMachine(reference) != IMAGE_FILE_MACHINE_AMD64)
    throw DriverError("no x86-64 Dorvane.exe beside this driver at " + ToUtf8(reference));
  ScenarioFolder folder(g_runs, RunName("x86-64"));
  folder.Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl()}));
  RequireProcessMachine(IMAGE_FILE_MACHINE_AMD64);
  std::optional<App> beside;
  try {
    beside.emplace(reference, folder);
  } catch (...) {
    RequireProcessMachine(IMAGE_FILE_MACHINE_I386);
    throw;
  }
  RequireProcessMachine(IMAGE_FILE_MACHINE_I386);
  std::vector<double> own, native;
  for (int turn = 0; turn < 12; ++turn) {
    own.push_back(PageTurns(app));
    native.push_back(PageTurns(*beside));
  }
  // The first turns warm both up.
  own.erase(own.begin(), own.begin() + 2);
  native.erase(native.begin(), native.begin() + 2);
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double slowdown = std::max(1.0, median(own) / median(native));
  std::printf(
      "slowdown of this build: %.2f (median page turns %.2f ms, x86-64 beside it %.2f ms)\n",
      slowdown, median(own), median(native));
  return slowdown;
}

// The hinted controls' hint comes after the pointer rests half a second, goes after two and a
// half, comes at once when the pointer moves straight from one hinted control to another, and
// shows over the disabled Apply button too.
TEST(ShellFocus, HintsComeAfterHalfASecondSwitchAtOnceAndGoAfterTwoAndAHalf) {
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl()}));
  App app(g_exe, folder);
  // The hint's delays are the program's clock and hold on every build. What comes on top (the
  // program taking the move in and drawing the hint, the driver seeing it) is the program's
  // work, which an emulated build does more slowly by the slowdown measured here.
  const double slowdown = MeasuredSlowdown(app);
  const auto limit = [&](double delayMs, double allowanceMs) {
    return static_cast<ULONGLONG>(delayMs + allowanceMs * slowdown);
  };
  app.Command(ids::ToolButton7);
  Expect([&] { return app.Visible(ids::SpinEdit1); }, "the settings page");
  BringToFront(app);
  app.Settle();
  ASSERT_FALSE(app.Enabled(ids::Button1)) << "Apply starts disabled";
  ASSERT_NE(FindProcessWindow(app.Pid(), L"tooltips_class32"), nullptr)
      << "the program has no hint window";
  Tip tip{app.Pid(), {}};
  // Every hinted control has this one hint; another tooltip of the program (or a stale text)
  // is not it.
  const std::wstring hint = FromAnsi("更改后点击‘应用’保存设置");
  auto state = [&] {
    return PointerState(app) + "; the last hint seen: \"" + Show(tip.lastSeen) + "\"";
  };
  // A place on the page with no hint: the hint window sees the pointer leave every hinted
  // control.
  const HWND away = app.Control(ids::Label4);
  // Returns when the desktop took the move in.
  auto pointAt = [&](HWND control) { return PointAt(app, control, state); };
  auto restAway = [&] {
    pointAt(away);
    Expect([&] { return !tip.Visible(); }, "the hint to go when the pointer leaves", 5000);
  };

  // Rest on the label "检测间隔": the hint comes after about 500 ms and goes 2500 ms later.
  restAway();
  const ULONGLONG onLabel = pointAt(app.Control(ids::Label2));
  const ULONGLONG shownAfter = MillisecondsUntil(
      onLabel, [&] { return tip.Shows(hint); }, "the hint over 检测间隔", 5000, state);
  const ULONGLONG shownAt = GetTickCount64();
  const ULONGLONG hiddenAfter = MillisecondsUntil(
      shownAt, [&] { return !tip.Visible(); }, "the hint to go by itself", 8000, state);
  EXPECT_GE(shownAfter, 400u);
  EXPECT_LE(shownAfter, limit(500, 700)) << "slowdown " << slowdown;
  EXPECT_GE(hiddenAfter, 2100u);
  EXPECT_LE(hiddenAfter, limit(2500, 1100)) << "slowdown " << slowdown;

  // Straight from one hinted control to the next: the next hint comes at once, far sooner than
  // the first did. Wine's hint window also checks every 100 ms where the pointer is, asking the X
  // server; when that check sees the pointer over the next control before the move's
  // WM_MOUSEMOVE has reached the program, it hides the hint and starts the short delay, and the
  // move's message, arriving while no hint shows, starts the first delay over again. That race
  // is the test bench's, not the program's, and a loaded machine loses it now and then. Its sign
  // is a switch that took one whole first delay again: no less than the first delay's least
  // (400 ms, as below) and less than two of this try's first delays. A try with that sign is
  // tried again, up to three times; a switch that is slow without it fails at once.
  std::string switches;
  bool atOnce = false;
  bool slowWithoutTheRace = false;
  for (int attempt = 0; attempt < 3 && !atOnce && !slowWithoutTheRace; ++attempt) {
    restAway();
    const ULONGLONG onField = pointAt(app.Control(ids::SpinEdit1));
    const ULONGLONG firstAfter = MillisecondsUntil(
        onField, [&] { return tip.Shows(hint); }, "the hint over the field", 5000, state);
    const RECT first = tip.Rect();
    const ULONGLONG onUnit = pointAt(app.Control(ids::Label3));
    const ULONGLONG switchedAfter = MillisecondsUntil(
        onUnit, [&] { return tip.Shows(hint) && !SameRect(tip.Rect(), first); },
        "the hint over 秒(10 - 600)", 5000, state);
    // "At once" against the first delay of the same try, so a slow machine slows both alike.
    atOnce = switchedAfter * 2 < firstAfter;
    const bool theRace = switchedAfter >= 400u && switchedAfter < 2 * firstAfter;
    slowWithoutTheRace = !atOnce && !theRace;
    switches += " first " + std::to_string(firstAfter) + " ms, switch " +
                std::to_string(switchedAfter) + " ms;";
  }
  if (slowWithoutTheRace) {
    ADD_FAILURE() << "a switch came neither at once nor after one whole first delay, the sign "
                     "of the test bench's race:"
                  << switches;
  } else {
    EXPECT_TRUE(atOnce) << "no switch came at once in three tries, each lost to the race:"
                        << switches;
  }

  std::printf(
      "hint shown after %llu ms, hidden %llu ms later; first over the field and switches:%s\n",
      shownAfter, hiddenAfter, switches.c_str());

  // The disabled Apply button shows its hint too.
  restAway();
  const ULONGLONG onApply = pointAt(app.Control(ids::Button1));
  const ULONGLONG applyAfter = MillisecondsUntil(
      onApply, [&] { return tip.Shows(hint); }, "the hint over the disabled Apply", 5000, state);
  EXPECT_GE(applyAfter, 400u);
  EXPECT_LE(applyAfter, limit(500, 700)) << "slowdown " << slowdown;
  EXPECT_FALSE(app.Enabled(ids::Button1));
  restAway();
}

}  // namespace
}  // namespace dorvane::e2e
