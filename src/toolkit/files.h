// Whole-file loads and the safe save of the program's text list files.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "seams.h"

namespace dorvane {

class Win32FileSystem : public FileSystem {
 public:
  std::string ReadAll(const std::string& path) override;
  void WriteAll(const std::string& path, std::string_view bytes) override;
};

// `path` made absolute the way the system would open it.
std::string FullPathName(const std::string& path);

}  // namespace dorvane
