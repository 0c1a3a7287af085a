/*
 * Supplies the text conversions, bounded waits, folder handling and log-line checks that the
 * end-to-end scenarios rest on. Waits run from Expect through WaitUntil to Deadline, which applies
 * two process-wide settings, so both must be set before the first wait. ScenarioFolder turns UTF-8
 * names into wide paths under one folder; its failed creates and writes become DriverError through
 * Must, while failed deletions are passed over. Log checks on bytes widen them first, so a single
 * UTF-16 matcher judges both kinds of text.
 */
#include "driver.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <regex>

#include "driver_support.h"

namespace dorvane::e2e {

namespace {

// Fixed, so that conversions do not depend on the ANSI code page of the machine running the tests.
constexpr UINT kCodePage = 936;

struct WindowSearch {
  DWORD pid;
  // Borrowed from the caller of FindProcessWindow; it stays valid because EnumWindows returns only
  // after its last callback.
  const std::wstring* className;
  HWND found;
};

// A plain function, not a lambda: on i686 the callback must be stdcall.
BOOL CALLBACK FindProcessWindowProc(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != search->pid || ClassOf(hwnd) != *search->className) return TRUE;
  search->found = hwnd;
  // FALSE ends the enumeration, so the first match wins. EnumWindows then returns FALSE too, which
  // is why its caller looks at found instead.
  return FALSE;
}

}  // namespace

std::string ToAnsi(const std::wstring& text) {
  // The conversion call treats a length of 0 as an error, so empty text must not reach it.
  if (text.empty()) return {};
  // The first call only measures. With an explicit length no terminator is counted and embedded
  // nulls survive: two Chinese characters give n = 4 in this code page.
  int n = WideCharToMultiByte(kCodePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(kCodePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::vector<std::string> ToAnsi(const std::vector<std::wstring>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(ToAnsi(line));
  return out;
}

static std::wstring Widen(UINT codePage, const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::wstring ClassName(HWND hwnd) {
  // Zeroed, so a failed call yields an empty name. A class name beyond 127 characters comes back
  // cut and would not match its full form.
  wchar_t name[128] = {};
  GetClassNameW(hwnd, name, 128);
  return name;
}

HWND FindProcessWindow(DWORD pid, const std::wstring& className) {
  WindowSearch search{pid, &className, nullptr};
  EnumWindows(FindProcessWindowProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::wstring FromAnsi(const std::string& text) { return Widen(kCodePage, text); }
std::wstring FromUtf8(const std::string& text) { return Widen(CP_UTF8, text); }

std::wstring WindowsPath(const std::string& path) {
  std::wstring out = FromUtf8(path);
  // Wine maps drive Z: to the Unix root.
  if (!out.empty() && out[0] == L'/') out = L"Z:" + out;
  // Runs after the root test, which needs the leading slash still in place: /runs/a becomes
  // Z:/runs/a, then Z:\runs\a.
  for (auto& c : out)
    if (c == L'/') c = L'\\';
  return out;
}

namespace {
DWORD g_deadlineScale = 1;
DWORD g_testTimeLimitS = 0;
// What a test still needs after its longest wait ran out: to end the program and report.
constexpr DWORD kReportMarginMs = 10000;
}  // namespace

// A scale of 0 counts as 1; otherwise each wait would shrink to nothing.
void SetDeadlineScale(DWORD scale) { g_deadlineScale = scale ? scale : 1; }

// The limit is compared with scaled waits but is not scaled itself, so the caller passes it
// already stretched.
void SetTestTimeLimit(DWORD seconds) { g_testTimeLimitS = seconds; }

DWORD Deadline(DWORD timeoutMs) {
  // Multiplied in 64 bits, so a long wait times the scale cannot wrap before the check. With a
  // scale of 4 and a limit of 60 s, a wait of 15000 ms becomes 60000, plus the margin 70000, and
  // is refused; at a scale of 3 it is 55000 and passes.
  const ULONGLONG scaled = static_cast<ULONGLONG>(timeoutMs) * g_deadlineScale;
  if (g_testTimeLimitS != 0 && scaled + kReportMarginMs > g_testTimeLimitS * 1000ull)
    throw DriverError("a wait of " + std::to_string(scaled / 1000) +
                      " s cannot end before the test's time-out of " +
                      std::to_string(g_testTimeLimitS) + " s");
  return static_cast<DWORD>(scaled);
}

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + Deadline(timeoutMs);
  for (;;) {
    if (done()) return true;
    // Asks once more after the deadline, since the condition may have come true between the last
    // poll and the clock reading. Even a time-out of 0 therefore tests the condition.
    if (GetTickCount64() >= end) return done();
    Sleep(15);
  }
}

void Expect(const std::function<bool()>& done, const std::string& what, DWORD timeoutMs) {
  if (!WaitUntil(done, timeoutMs)) throw DriverError("timed out waiting for " + what);
}

// ---------------------------------------------------------------------------------------------
// Scenario folder

namespace {

// Deletes depth first, as only an empty folder can be removed. A missing folder is no error, and
// failures are not reported.
void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = dir + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        // DeleteFileW refuses a read-only file, so the attribute is cleared first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(h, &found));
    // The search handle must be closed before the folder is removed, as an open handle can keep it
    // in place.
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

void MakeDirs(const std::wstring& dir) {
  // Starts past the drive prefix. For Z:\a\b it creates Z:\a at i = 4 and Z:\a\b at i = 6; levels
  // that already exist just fail and are ignored.
  for (size_t i = 3; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == L'\\') CreateDirectoryW(dir.substr(0, i).c_str(), nullptr);
  }
}

}  // namespace

ScenarioFolder::ScenarioFolder(const std::wstring& root, const std::string& name)
    : dir_(root + L"\\" + FromUtf8(name)) {
  RemoveTree(dir_);
  MakeDirs(dir_);
  // The one check on the two steps before it, which swallow their own errors.
  Must(GetFileAttributesW(dir_.c_str()) != INVALID_FILE_ATTRIBUTES, "creating the scenario folder");
}

std::wstring ScenarioFolder::Path(const std::string& name) const {
  return dir_ + L"\\" + FromUtf8(name);
}

void ScenarioFolder::Write(const std::string& name, const std::string& bytes) const {
  HANDLE h = CreateFileW(Path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  Must(h != INVALID_HANDLE_VALUE, "creating " + name);
  DWORD written = 0;
  // A short write counts as a failure, so a scenario does not start from a truncated file.
  bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  CloseHandle(h);
  Must(ok, "writing " + name);
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  // Shared for deletion too: a scenario that polls a file while the program saves it must not
  // be the reader that makes the program's rename over it fail.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(h);
  return bytes;
}

std::optional<std::string> ScenarioFolder::Read(const std::string& name) const {
  return ReadWholeFile(Path(name));
}

bool ScenarioFolder::Exists(const std::string& name) const {
  // Also true for a folder of that name.
  return GetFileAttributesW(Path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void ScenarioFolder::MakeDirectory(const std::string& name) const {
  // Unlike MakeDirs, this throws when the name is already taken or its parent is missing.
  Must(CreateDirectoryW(Path(name).c_str(), nullptr), "creating folder " + name);
}

void ScenarioFolder::RemoveDirectory(const std::string& name) const { RemoveTree(Path(name)); }

// ---------------------------------------------------------------------------------------------
// Log lines and files

static ULONGLONG Seconds(const SYSTEMTIME& t) {
  // FILETIME counts units of 100 ns, so dividing by 10000000 gives whole seconds. 0 marks a date
  // the system rejects, such as 2026/2/30, which the pattern alone lets through.
  FILETIME f;
  if (!SystemTimeToFileTime(&t, &f)) return 0;
  return ((static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000000u;
}

bool IsLogLine(const std::wstring& line, const std::wstring& event, const SYSTEMTIME& now) {
  // yyyy/M/d and H:mm:ss: no leading zero on the month, the day or the hour.
  static const std::wregex stamp(
      LR"(^(\d{4})/(1[0-2]|[1-9])/(3[01]|[12]\d|[1-9])(?: (2[0-3]|1\d|\d):([0-5]\d):([0-5]\d))?(?=: ))");
  std::wsmatch m;
  if (!std::regex_search(line, m, stamp)) return false;
  // The lookahead leaves the colon and blank out of the match, so the event must begin with them:
  // "2026/1/2 8:00:00: x" is compared from ": x" on.
  if (line.substr(static_cast<size_t>(m.length(0))) != event) return false;
  SYSTEMTIME at{};
  auto field = [&](size_t i) {
    return static_cast<WORD>(m[i].matched ? std::stoi(m[i].str()) : 0);
  };
  at.wYear = field(1);
  at.wMonth = field(2);
  at.wDay = field(3);
  at.wHour = field(4);
  at.wMinute = field(5);
  at.wSecond = field(6);
  // A time of 0:00:00 is written as the date alone, so a time given must not be midnight.
  if (m[4].matched && at.wHour == 0 && at.wMinute == 0 && at.wSecond == 0) return false;
  // The stamp is the local time of the line's making: a few seconds ago at most.
  const ULONGLONG stamped = Seconds(at), current = Seconds(now);
  if (stamped == 0) return false;
  // The larger value comes first because the unsigned difference would wrap. Stamps up to 120 s
  // ahead pass as well as those behind.
  return (stamped > current ? stamped - current : current - stamped) <= 120;
}

bool IsLogLine(const std::wstring& line, const std::wstring& event) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return IsLogLine(line, event, now);
}

bool IsLogLine(const std::string& ansiLine, const std::string& ansiEvent) {
  return IsLogLine(FromAnsi(ansiLine), FromAnsi(ansiEvent));
}

std::optional<std::vector<std::string>> SplitCrLf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Empty input gives an empty list, while a lone CR LF gives one empty line.
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) return std::nullopt;  // last line without its CR LF
    std::string line = bytes.substr(start, end - start);
    // The search stops at the first full CR LF, so a stray CR or LF before it ends up inside the
    // line: "a\nb\r\n" is refused here.
    if (line.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// Ends the last line with CR LF too, so SplitCrLf gives back the same lines, provided none
// contains a CR or LF.
std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

}  // namespace dorvane::e2e
