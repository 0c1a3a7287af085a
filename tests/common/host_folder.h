// Reaching the machine Wine runs on from a test: the Unix path of a Windows path, a host program
// run to its end, and a folder whose files may be written but where nothing may be created. Both
// the in-process tests and the end-to-end driver use these; paths are wide, so any folder can be
// named.
#pragma once

#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorvane::test {

// The Unix path Wine gives a Windows path; empty when this is no Wine.
inline std::string UnixPath(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (!toUnix) return {};
  char* unix = toUnix(path.c_str());
  if (!unix) return {};
  std::string result = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

// Runs a program of the machine Wine runs on (Wine starts it as it starts a Windows program) and
// waits up to `waitMs` for it to end. `arguments` are UTF-8, as Unix paths are.
inline void RunHostProgram(const std::wstring& program, const std::string& arguments,
                           DWORD waitMs = 60000) {
  std::wstring wide(arguments.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, arguments.data(), static_cast<int>(arguments.size()),
                          wide.data(), static_cast<int>(wide.size()))));
  std::wstring line = L"\"" + program + L"\" " + wide;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return;
  }
  WaitForSingleObject(process.hProcess, waitMs);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// A folder where the files that are there may be written, but nothing may be created, renamed or
// removed: what a user with Modify on the files and no right on the folder has on Windows. Wine
// runs as root here, so no permission refuses it anything; the Linux immutable attribute on the
// folder does, and Wine reports it as access denied. `waitMs` bounds each run of the host
// program that sets or lifts the attribute. Where the host has no chattr, or refuses it (no
// CAP_LINUX_IMMUTABLE, a file system without the attribute), the folder is not made one and
// Why() says so; a host program that does not report within `waitMs` throws: that is no
// property of the machine, and must not pass as one.
class FolderWithoutCreation {
 public:
  explicit FolderWithoutCreation(const std::wstring& dir, DWORD waitMs = 60000)
      : dir_(dir), unix_(UnixPath(dir)), waitMs_(waitMs) {
    if (unix_.empty()) {
      why_ = "the folder has no path on the host";
      return;
    }
    if (!Change("+i", true)) return;
    const auto probe = dir_ + L"\\probe.new";
    HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      DeleteFileW(probe.c_str());
      Change("-i", true);
      why_ = "the immutable attribute does not stop a file's creation here";
      return;
    }
    refused_ = GetLastError();
    active_ = true;
  }
  ~FolderWithoutCreation() { Lift(); }
  FolderWithoutCreation(const FolderWithoutCreation&) = delete;
  FolderWithoutCreation& operator=(const FolderWithoutCreation&) = delete;

  bool Active() const { return active_; }
  // Why the folder could not be made one where nothing is created; empty when it was.
  const std::string& Why() const { return why_; }
  DWORD Refused() const { return refused_; }
  void Lift() {
    if (active_) Change("-i", false);
    active_ = false;
  }

 private:
  // Wine reports a program of the host as ended before it has run, so the host program leaves
  // its outcome in a mark beside the folder, written whole (renamed into place), which is
  // waited for: "ok", or chattr's own words when it is missing or refused.
  bool Change(const char* how, bool lateThrows) {
    const auto marker = dir_ + L".changed";
    const std::string mark = unix_ + ".changed";
    RunHostProgram(L"Z:\\bin\\sh",
                   std::string("-c \"if chattr ") + how + " '" + unix_ + "' 2>'" + mark +
                       ".new'; then echo ok >'" + mark + ".new'; fi; mv -f '" + mark + ".new' '" +
                       mark + "'\"",
                   waitMs_);
    const ULONGLONG deadline = GetTickCount64() + waitMs_;
    while (GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES) {
      if (GetTickCount64() > deadline) {
        if (!lateThrows) return false;
        throw std::runtime_error(std::string("chattr ") + how + " did not report within " +
                                 std::to_string(waitMs_) + " ms");
      }
      Sleep(20);
    }
    std::string said;
    HANDLE h = CreateFileW(marker.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      char text[512];
      DWORD got = 0;
      if (ReadFile(h, text, sizeof text, &got, nullptr)) said.assign(text, got);
      CloseHandle(h);
    }
    DeleteFileW(marker.c_str());
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    if (said == "ok") return true;
    why_ = std::string("chattr ") + how + " cannot be used here: " + said;
    return false;
  }

  std::wstring dir_;
  std::string unix_;
  DWORD waitMs_;
  bool active_ = false;
  DWORD refused_ = 0;
  std::string why_;
};

// The names in `folder`, sorted, without "." and "..".
inline std::vector<std::wstring> NamesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dorvane::test
