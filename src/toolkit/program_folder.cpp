#include "program_folder.h"

#include <algorithm>

#include "program_directory.h"
#include "regional.h"

namespace dorvane {

std::string ModulePath() {
  char buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return std::string(buffer, std::min<DWORD>(n, MAX_PATH));
}

std::wstring ModulePathWide() {
  // The system cuts the path to the buffer without saying how long it is, so the buffer grows
  // until the whole path fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::string ProgramDirectory() { return ProgramDirectoryFromPath(ModulePath(), AnsiLeadByte); }

}  // namespace dorvane
