/*
 * Feeds real mouse input to the desktop through xdotool and waits for a sign that it landed. The
 * started process gives nothing to wait on, so the sign is the last-input time: StartXdotool
 * returns its value from before the start, and Xdotool polls until it differs and the caller's own
 * condition holds. MoveTo passes the cursor's position as that condition.
 */
#include "pointer.h"

#include "driver.h"

namespace dorvane::e2e {

GUITHREADINFO ThreadState(const App& app) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const DWORD thread = GetWindowThreadProcessId(app.Main(), nullptr);
  if (!GetGUIThreadInfo(thread, &info)) throw DriverError("GetGUIThreadInfo failed");
  return info;
}

DWORD LastInputTime() {
  LASTINPUTINFO info{sizeof info, 0};
  GetLastInputInfo(&info);
  return info.dwTime;
}

DWORD StartXdotool(const std::wstring& arguments) {
  static const wchar_t kXdotool[] = L"Z:\\usr\\bin\\xdotool";
  if (GetFileAttributesW(kXdotool) == INVALID_FILE_ATTRIBUTES)
    throw DriverError("xdotool is not installed (scripts/setup.sh installs it)");
  // Read before the start: taken later, it could already include xdotool's own input, and the wait
  // for a change would run out.
  const DWORD before = LastInputTime();
  std::wstring command = std::wstring(kXdotool) + L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started))
    throw DriverError("xdotool did not start: error " + std::to_string(GetLastError()));
  if (started.hThread) CloseHandle(started.hThread);
  if (started.hProcess) CloseHandle(started.hProcess);
  return before;
}

void Xdotool(const std::wstring& arguments, const std::function<bool()>& arrived,
             const std::string& what) {
  const DWORD before = StartXdotool(arguments);
  // `arrived` may hold from an earlier state, so the changed time is what ties the result to this
  // run.
  Expect([&] { return LastInputTime() != before && arrived(); }, what, 10000);
}

void MoveTo(POINT at) {
  Xdotool(
      L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y),
      [&] {
        POINT now{};
        GetCursorPos(&now);
        return now.x == at.x && now.y == at.y;
      },
      "the pointer to reach (" + std::to_string(at.x) + "," + std::to_string(at.y) + ")");
}

void BringToFront(const App& app) {
  SetForegroundWindow(app.Main());
  Expect(
      [&] {
        return GetForegroundWindow() == app.Main() && ThreadState(app).hwndActive == app.Main();
      },
      "the window to be active");
}

}  // namespace dorvane::e2e
