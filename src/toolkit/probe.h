// The connection test behind a check pass.
#pragma once

#include <windows.h>

#include <string>

#include "seams.h"

namespace dorvane {

class Win32Probe : public Probe {
 public:
  bool Check(const std::string& url) override;
};

}  // namespace dorvane
