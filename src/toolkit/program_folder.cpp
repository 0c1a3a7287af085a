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

std::string ProgramDirectory() { return ProgramDirectoryFromPath(ModulePath(), AnsiLeadByte); }

}  // namespace dorvane
