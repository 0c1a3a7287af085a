#include "probe.h"

#include <wininet.h>

#include "system_library.h"
#include "text.h"

namespace dorvane {

namespace {

// https://learn.microsoft.com/windows/win32/api/wininet/nf-wininet-internetcheckconnectionw
using CheckConnection = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD);

// WinINet is loaded here, from the system folder, not imported: an import is looked for in the
// program's own folder before any code runs, and Windows 10 no longer keeps wininet.dll among the
// libraries it always takes from the system folder. A static's start is safe on any thread.
CheckConnection InternetCheck() {
  static const auto check = []() -> CheckConnection {
    HMODULE wininet = LoadSystemLibrary(L"wininet.dll");
    // Through a generic function pointer: a direct cast between unrelated function types warns.
    return wininet ? reinterpret_cast<CheckConnection>(reinterpret_cast<void (*)()>(
                         GetProcAddress(wininet, "InternetCheckConnectionW")))
                   : nullptr;
  }();
  return check;
}

}  // namespace

bool Win32Probe::Check(const std::string& url) {
  // Every Windows has WinINet; without it no address can be reached.
  const CheckConnection check = InternetCheck();
  if (!check) return false;
  // c_str() of an empty entry is "", never null: WinINet answers a null pointer with TRUE. The
  // address goes as the characters it holds, so a host outside ASCII is the one the user typed
  // whatever the system's code page.
  return check(Wide(url).c_str(), FLAG_ICC_FORCE_CONNECTION, 0) != FALSE;
}

}  // namespace dorvane
