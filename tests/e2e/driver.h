// Drives the real Dorvane.exe from a separate process: starts it in a folder of its own, finds
// its windows, reads and pokes its controls through window messages, answers its boxes, and
// serves a loopback HTTP port whose reachability a scenario can switch.
//
// Every wait has a deadline; a wait that runs out throws, so a stuck program fails the scenario
// instead of hanging it, and the App destructor still ends the process.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorvane::e2e {

// Thrown when the program does not do what a scenario waits for.
class DriverError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Texts: the program's own are code page 936; list boxes are read in UTF-16.
std::string ToAnsi(const std::wstring& text);
std::wstring FromAnsi(const std::string& text);
std::wstring FromUtf8(const std::string& text);
std::string ToUtf8(const std::wstring& text);
std::wstring ClassName(HWND hwnd);
// The top-level window of process `pid` with class `className`, or null when it has none.
HWND FindProcessWindow(DWORD pid, const std::wstring& className);
// A Unix path as ctest hands it over, as the Windows path Wine gives it (drive Z: is the root).
std::wstring WindowsPath(const std::string& path);

// Sends a message to a window of the program and returns its answer once the program has
// handled it; throws DriverError when it does not within `timeoutMs` (scaled by Deadline).
// Every message the driver sends to the program goes through here or another bounded call.
LRESULT SendWaiting(HWND hwnd, UINT message, WPARAM wp, LPARAM lp, const std::string& what,
                    DWORD timeoutMs = 30000);
// Every deadline of the driver, and every time-out a scenario passes to it, is multiplied by
// this scale: the i686 build runs emulated on machines whose kernel runs no 32-bit code, and
// answers several times more slowly there.
void SetDeadlineScale(DWORD scale);
// The time the test runner gives one test (0: none). A wait whose scaled deadline would not end
// well inside it is refused with a DriverError: the runner would kill the test first, and the
// failure would lose its reason.
void SetTestTimeLimit(DWORD seconds);
DWORD Deadline(DWORD timeoutMs);

// Polls `done` until it holds or `timeoutMs` (milliseconds) runs out; returns its last answer.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
// As WaitUntil, but throws DriverError naming `what` on time-out.
void Expect(const std::function<bool()>& done, const std::string& what, DWORD timeoutMs = 5000);

// A file's bytes, read to its end (files of /proc report a size of 0); nullopt when it cannot be
// opened.
std::optional<std::string> ReadWholeFile(const std::wstring& path);

// A fresh, empty folder for one scenario run; emptied again if it is already there.
class ScenarioFolder {
 public:
  ScenarioFolder(const std::wstring& root, const std::string& name);

  const std::wstring& Dir() const { return dir_; }
  std::wstring Path(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
  // nullopt when the file cannot be opened.
  std::optional<std::string> Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void MakeDirectory(const std::string& name) const;
  void RemoveDirectory(const std::string& name) const;

 private:
  std::wstring dir_;
};

// Wide texts the program shows, for comparisons with what the list boxes hold.
inline constexpr const wchar_t* kAppTitle = L"Dorvane呢网络通行检查软件";
inline constexpr const wchar_t* kMainCaption = L"Dorvane网络通行检查软件";

// True when `line` is a timestamp in the pinned regional format (yyyy/M/d, H:mm:ss, the time
// left out at midnight) of a moment within two minutes of `now` (local time), followed by
// exactly `event`.
bool IsLogLine(const std::wstring& line, const std::wstring& event, const SYSTEMTIME& now);
bool IsLogLine(const std::wstring& line, const std::wstring& event);
bool IsLogLine(const std::string& ansiLine, const std::string& ansiEvent);

// Splits a text list file into its lines; nullopt unless every line, the last included, ends
// with CR LF and no lone CR or LF occurs.
std::optional<std::vector<std::string>> SplitCrLf(const std::string& bytes);
// The bytes of a text list file holding these lines.
std::string JoinCrLf(const std::vector<std::string>& lines);
std::vector<std::string> ToAnsi(const std::vector<std::wstring>& lines);

}  // namespace dorvane::e2e

// The driver's parts, so a scenario includes this header alone.
#include "boxes.h"
#include "loopback.h"
#include "program.h"
#include "remote_memory.h"
