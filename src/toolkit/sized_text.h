// Texts of the calls that fill a caller's buffer and, when it is too small, answer the size they
// need instead (GetLongPathNameW, GetShortPathNameW, GetFinalPathNameByHandleW).
#pragma once

#include <windows.h>

#include <string>

namespace dorvane {

// The text `call(buffer, size)` writes, in a buffer grown until it fits; nothing when the call
// fails. A path may outgrow MAX_PATH, and may change between two calls, so the size asked for is
// tried until it holds.
template <typename Call>
std::wstring SizedText(Call call) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = call(text.data(), static_cast<DWORD>(text.size()));
    if (n == 0) return {};
    if (n < text.size()) {
      text.resize(n);
      return text;
    }
    text.resize(n);
  }
}

}  // namespace dorvane
