#include "system_error.h"

#include <iterator>

#include "text.h"

namespace dorvane {

std::string SystemErrorText(DWORD code) {
  // https://learn.microsoft.com/windows/win32/api/winbase/nf-winbase-formatmessagew
  wchar_t buffer[1024];
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  std::wstring text(buffer, n);
  // The report adds its own full stop.
  while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
  return Cp936(text);
}

}  // namespace dorvane
