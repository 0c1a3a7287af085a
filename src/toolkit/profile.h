// The settings file, through the system's profile-file functions.
#pragma once

#include <windows.h>

#include <string>

#include "seams.h"

namespace dorvane {

class Win32Profile : public ProfileStore {
 public:
  std::string ReadString(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& fallback) override;
  void WriteString(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) override;
};

}  // namespace dorvane
