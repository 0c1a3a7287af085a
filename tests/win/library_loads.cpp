// Makes one of the program's loads of a system library, in a folder the test has put a stand-in
// of that library into, and tells by its exit code where the library came from.
//
// Usage: library_loads [start] monitor-dpi | taskbar-preview | by-name NAME
//   start            first what the program does first: system folder only from then on
//   monitor-dpi      the monitor's dpi, which loads shcore.dll
//   taskbar-preview  the taskbar's preview, which loads dwmapi.dll
//   by-name NAME     LoadLibraryW(NAME), as a library of Windows loads another by its name
// Exit code: 0 loaded from the system folder, 1 loaded from elsewhere, 2 not loaded, 3 usage.
#include <windows.h>

#include <cwchar>
#include <string>

#include "dpi.h"
#include "system_library.h"
#include "taskbar_preview.h"

namespace {

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

bool SameFolder(const std::wstring& a, const wchar_t* b, UINT length) {
  return length > 0 && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b,
                                            static_cast<int>(length), TRUE) == CSTR_EQUAL;
}

int WhereFrom(const wchar_t* name) {
  HMODULE module = GetModuleHandleW(name);
  if (!module) return 2;
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  const std::wstring folder = FolderOf(std::wstring(path, n));
  // A 32-bit program on 64-bit Windows sees its system folder as SysWOW64.
  wchar_t system[MAX_PATH], wow64[MAX_PATH];
  const UINT s = GetSystemDirectoryW(system, MAX_PATH);
  const UINT w = GetSystemWow64DirectoryW(wow64, MAX_PATH);
  return SameFolder(folder, system, s) || SameFolder(folder, wow64, w) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int i = 1;
  if (i < argc && std::wcscmp(argv[i], L"start") == 0) {
    dorvane::LoadLibrariesFromSystemFolderOnly();
    ++i;
  }
  if (i >= argc) return 3;
  const std::wstring action = argv[i];
  if (action == L"monitor-dpi") {
    dorvane::DpiOfMonitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
    return WhereFrom(L"shcore.dll");
  }
  if (action == L"taskbar-preview") {
    dorvane::EnableTaskbarPreview(nullptr);
    return WhereFrom(L"dwmapi.dll");
  }
  if (action == L"by-name" && i + 1 < argc) {
    LoadLibraryW(argv[i + 1]);
    return WhereFrom(argv[i + 1]);
  }
  return 3;
}
