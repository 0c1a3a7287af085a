// The file layer is linked into this program, so its calls of WriteFile and
// SetFileInformationByHandle go through this program's own import table: FullDisk puts its own
// functions there, in front of the system's, for as long as it lives.
#include "full_disk.h"

#include "import_redirect.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace dorvane::test {

namespace {

using WriteFileFn = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
using SetInfoFn = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

WriteFileFn g_writeFile = nullptr;
SetInfoFn g_setInfo = nullptr;
std::atomic<long long> g_free{0};
std::atomic<bool> g_refused{false};

// Where the open file's next write goes and how long it is; false for anything but a disk file.
bool PositionAndSize(HANDLE file, long long& at, long long& size) {
  if (GetFileType(file) != FILE_TYPE_DISK) return false;
  LARGE_INTEGER zero{}, position{}, length{};
  if (!SetFilePointerEx(file, zero, &position, FILE_CURRENT) || !GetFileSizeEx(file, &length)) {
    return false;
  }
  at = position.QuadPart;
  size = length.QuadPart;
  return true;
}

BOOL WINAPI WriteOnFullDisk(HANDLE file, LPCVOID data, DWORD n, LPDWORD wrote,
                            LPOVERLAPPED overlapped) {
  long long at = 0, size = 0;
  if (overlapped || !PositionAndSize(file, at, size)) {
    return g_writeFile(file, data, n, wrote, overlapped);
  }
  const long long growth = at + n - size;
  if (growth <= g_free) {
    if (growth > 0) g_free -= growth;
    return g_writeFile(file, data, n, wrote, overlapped);
  }
  // What fits is written; the rest is refused as a full volume refuses it.
  const long long fits = std::max(0LL, size + g_free.load() - at);
  DWORD done = 0;
  if (fits > 0) g_writeFile(file, data, static_cast<DWORD>(fits), &done, nullptr);
  g_free -= std::max(0LL, at + static_cast<long long>(done) - size);
  if (wrote) *wrote = done;
  g_refused = true;
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

BOOL WINAPI SetInfoOnFullDisk(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                              DWORD bytes) {
  long long at = 0, size = 0;
  if ((kind == FileEndOfFileInfo || kind == FileAllocationInfo) &&
      PositionAndSize(file, at, size)) {
    const long long wanted = static_cast<FILE_END_OF_FILE_INFO*>(info)->EndOfFile.QuadPart;
    if (wanted - size > g_free) {
      g_refused = true;
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    const BOOL ok = g_setInfo(file, kind, info, bytes);
    if (ok && kind == FileEndOfFileInfo) g_free -= wanted - size;
    return ok;
  }
  return g_setInfo(file, kind, info, bytes);
}

}  // namespace

FullDisk::FullDisk(std::uint64_t freeBytes) {
  g_free = static_cast<long long>(freeBytes);
  g_refused = false;
  g_writeFile = reinterpret_cast<WriteFileFn>(
      Redirect("WriteFile", reinterpret_cast<void*>(&WriteOnFullDisk)));
  g_setInfo = reinterpret_cast<SetInfoFn>(
      Redirect("SetFileInformationByHandle", reinterpret_cast<void*>(&SetInfoOnFullDisk)));
}

FullDisk::~FullDisk() {
  if (g_writeFile) Redirect("WriteFile", reinterpret_cast<void*>(g_writeFile));
  if (g_setInfo) Redirect("SetFileInformationByHandle", reinterpret_cast<void*>(g_setInfo));
}

bool FullDisk::Refused() const { return g_refused; }

}  // namespace dorvane::test
