// What the scenarios of a second start share: later starts made as the shell makes them, in a
// job that ends them with the driver, and the checks of a start that handed over.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "driver.h"
#include "scenario_support.h"

namespace dorvane::e2e {

// The programs these scenarios start themselves belong to this job, which ends them with the
// driver, however it ends.
inline HANDLE StartsJob() {
  static HANDLE job = [] {
    HANDLE h = CreateJobObjectW(nullptr, nullptr);
    if (!h) throw DriverError("cannot create the job for the later starts");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    SetInformationJobObject(h, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return h;
  }();
  return job;
}

// A start of the program as the shell makes one: the executable at `exe`, in its folder.
class Start {
 public:
  explicit Start(const std::wstring& exe) {
    const std::wstring dir = exe.substr(0, exe.find_last_of(L'\\'));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        nullptr, dir.c_str(), &startup, &process_)) {
      throw DriverError("cannot start " + ToUtf8(exe));
    }
    AssignProcessToJobObject(StartsJob(), process_.hProcess);
    ResumeThread(process_.hThread);
  }
  ~Start() {
    if (Running()) {
      TerminateProcess(process_.hProcess, 99);
      WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  Start(const Start&) = delete;
  Start& operator=(const Start&) = delete;

  DWORD Pid() const { return process_.dwProcessId; }
  bool Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  // True when the process ended within the time, with its exit code in `code`.
  bool Ended(DWORD timeoutMs, DWORD& code) const {
    if (WaitForSingleObject(process_.hProcess, Deadline(timeoutMs)) != WAIT_OBJECT_0) return false;
    GetExitCodeProcess(process_.hProcess, &code);
    return true;
  }
  // Its main window, shown.
  HWND Window() const {
    HWND main = FindProcessWindow(Pid(), L"TForm1");
    return main && IsWindowVisible(main) ? main : nullptr;
  }

 private:
  PROCESS_INFORMATION process_{};
};

// A later start ends by itself, with code 0, having shown no window of its own.
inline void ExpectHandedOver(const Start& later) {
  DWORD code = 0;
  bool ended = false;
  bool windowShown = false;
  // Long enough for a start under emulation and for the running copy's window to be found.
  WaitUntil(
      [&] {
        windowShown = windowShown || later.Window() != nullptr;
        ended = !later.Running();
        return ended;
      },
      30000);
  ASSERT_TRUE(ended && later.Ended(0, code)) << "the later start did not end";
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(windowShown) << "the later start showed a window of its own";
}

// The folder's path as the user may have typed it: every letter upper-cased.
inline std::wstring UpperCased(const std::wstring& path) {
  std::wstring upper = path;
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  return upper;
}

inline std::wstring ShortForm(const std::wstring& path) {
  std::wstring result(32768, L'\0');
  const DWORD n = GetShortPathNameW(path.c_str(), result.data(), static_cast<DWORD>(result.size()));
  if (n == 0 || n >= result.size()) throw DriverError("no short form of " + ToUtf8(path));
  result.resize(n);
  return result;
}

}  // namespace dorvane::e2e
