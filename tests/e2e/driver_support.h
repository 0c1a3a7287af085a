// What the driver's parts share among themselves: failures reported with the system's error.
#pragma once

#include <windows.h>

#include <string>

#include "driver.h"

namespace dorvane::e2e {

inline std::string LastErrorText(const std::string& what) {
  return what + " failed, error " + std::to_string(GetLastError());
}

inline std::wstring ClassOf(HWND hwnd) { return ClassName(hwnd); }

inline void Must(bool ok, const std::string& what) {
  if (!ok) throw DriverError(LastErrorText(what));
}

}  // namespace dorvane::e2e
