#include "module_path.h"

#include "encodings.h"
#include "program_directory.h"

namespace dorvane {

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

std::string ModulePath() { return Utf8FromWide(ModulePathWide()); }

// UTF-8 has no byte 0x5C inside a character, so the split needs no lead-byte test.
std::string ProgramDirectory() { return ProgramDirectoryFromPath(ModulePath(), nullptr); }

}  // namespace dorvane
