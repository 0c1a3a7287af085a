#include "probe.h"

#include <wininet.h>

namespace dorvane {

bool Win32Probe::Check(const std::string& url) {
  // c_str() of an empty entry is "", never null: WinINet answers a null pointer with TRUE.
  return InternetCheckConnectionA(url.c_str(), FLAG_ICC_FORCE_CONNECTION, 0) != FALSE;
}

}  // namespace dorvane
