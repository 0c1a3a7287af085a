#include "probe.h"

#include <wininet.h>

#include "text.h"

namespace dorvane {

bool Win32Probe::Check(const std::string& url) {
  // c_str() of an empty entry is "", never null: WinINet answers a null pointer with TRUE. The
  // address goes as the characters it holds, so a host outside ASCII is the one the user typed
  // whatever the system's code page.
  return InternetCheckConnectionW(Wide(url).c_str(), FLAG_ICC_FORCE_CONNECTION, 0) != FALSE;
}

}  // namespace dorvane
