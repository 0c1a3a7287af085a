#include "system_library.h"

#include <string>

// https://learn.microsoft.com/windows/win32/api/libloaderapi/nf-libloaderapi-loadlibraryexw
// https://learn.microsoft.com/windows/win32/api/libloaderapi/nf-libloaderapi-setdefaultdlldirectories

namespace dorvane {

namespace {

// A function of kernel32 that Windows 7 without KB2533623 does not export, or nullptr.
template <typename Function>
Function Kernel32(const char* name) {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (!kernel32) return nullptr;
  // Through a generic function pointer: a direct cast between unrelated function types warns.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(kernel32, name)));
}

// The LOAD_LIBRARY_SEARCH_* flags came with the same update as AddDllDirectory; a system without
// it refuses them, so whether it exports the call tells which loads it understands.
bool SystemKnowsSearchFlags() {
  static const bool knows = Kernel32<void (*)()>("AddDllDirectory") != nullptr;
  return knows;
}

}  // namespace

void LoadLibrariesFromSystemFolderOnly() {
  using SetDefault = BOOL(WINAPI*)(DWORD);
  if (auto set = Kernel32<SetDefault>("SetDefaultDllDirectories")) {
    set(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
}

HMODULE LoadSystemLibrary(const wchar_t* name) {
  if (SystemKnowsSearchFlags()) return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // The whole path then: a path with its folder is loaded from there and nowhere else. The
  // library's own imports are then looked for beside it, in the system folder, first.
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  std::wstring path(folder, length);
  path += L'\\';
  path += name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace dorvane
