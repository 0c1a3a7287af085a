#include "system_error.h"

#include <iterator>

#include "text.h"

namespace dorvane {

std::wstring SystemErrorWide(DWORD code) {
  // https://learn.microsoft.com/windows/win32/api/winbase/nf-winbase-formatmessagew
  wchar_t buffer[1024];
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  std::wstring text(buffer, n);
  // The report adds its own full stop.
  while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
  return text;
}

std::string SystemErrorText(DWORD code) { return dorvane::Cp936(SystemErrorWide(code)); }

ReportText& ReportText::Own(std::string_view cp936) {
  whole_ += Wide(cp936);
  cp936_ += cp936;
  return *this;
}

ReportText& ReportText::System(std::wstring_view text) {
  whole_ += text;
  cp936_ += dorvane::Cp936(text);
  return *this;
}

SystemError<AppError> ErrorOfCode(DWORD code) {
  return SystemError<AppError>(ReportText().System(SystemErrorWide(code)));
}

}  // namespace dorvane
