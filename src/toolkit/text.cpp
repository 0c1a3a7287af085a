#include "text.h"

#include <climits>

// https://learn.microsoft.com/windows/win32/api/stringapiset/nf-stringapiset-multibytetowidechar
// https://learn.microsoft.com/windows/win32/api/stringapiset/nf-stringapiset-widechartomultibyte

namespace dorvane {

std::wstring Wide(std::string_view text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(static_cast<std::size_t>(WideInto(text, wide.data(), static_cast<int>(wide.size()))));
  return wide;
}

int WideInto(std::string_view text, wchar_t* out, int capacity) {
  if (text.empty() || text.size() > INT_MAX) return 0;
  return MultiByteToWideChar(kTextCodePage, 0, text.data(), static_cast<int>(text.size()), out,
                             capacity);
}

std::string Cp936(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(kTextCodePage, WC_NO_BEST_FIT_CHARS, text.data(), length,
                                    nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string narrow(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(kTextCodePage, WC_NO_BEST_FIT_CHARS, text.data(), length, narrow.data(), n,
                      nullptr, nullptr);
  return narrow;
}

bool Cp936LeadByte(unsigned char byte) { return IsDBCSLeadByteEx(kTextCodePage, byte) != FALSE; }

}  // namespace dorvane
