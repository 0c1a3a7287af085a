#include "encodings.h"

#include <algorithm>

#include "text.h"

namespace dorvane {

namespace {

std::wstring WideFrom(UINT codePage, std::string_view text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  if (n > 0) {
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  }
  return wide;
}

std::string NarrowFrom(UINT codePage, std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(std::max(n, 0)), '\0');
  if (n > 0) {
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n,
                        nullptr, nullptr);
  }
  return narrow;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) { return WideFrom(CP_UTF8, text); }
std::string Utf8FromWide(std::wstring_view text) { return NarrowFrom(CP_UTF8, text); }
std::wstring WideFromAnsi(std::string_view text) { return Wide(text); }
std::string AnsiFromWide(std::wstring_view text) { return Cp936(text); }

Encoding EncodingOf(std::string_view head, std::size_t& markBytes) {
  markBytes = 0;
  if (head.substr(0, 3) == "\xEF\xBB\xBF") {
    markBytes = 3;
    return Encoding::Utf8;
  }
  if (head.substr(0, 2) == "\xFF\xFE") {
    markBytes = 2;
    return Encoding::Utf16Le;
  }
  if (head.substr(0, 2) == "\xFE\xFF") {
    markBytes = 2;
    return Encoding::Utf16Be;
  }
  return Encoding::Ansi;
}

std::size_t WholeCharacters(Encoding encoding, std::string_view bytes) {
  if (encoding == Encoding::Utf8) {
    // Back over at most three continuation bytes to the lead byte of the last character.
    std::size_t lead = bytes.size();
    for (int back = 0; back < 4 && lead > 0; ++back) {
      const auto c = static_cast<unsigned char>(bytes[--lead]);
      if ((c & 0xC0) != 0x80) {
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return lead + length <= bytes.size() ? bytes.size() : lead;
      }
    }
    return bytes.size();
  }
  std::size_t whole = bytes.size() & ~std::size_t{1};
  if (whole >= 2) {
    // A high surrogate waits for its partner.
    const auto a = static_cast<unsigned char>(bytes[whole - 2]);
    const auto b = static_cast<unsigned char>(bytes[whole - 1]);
    const unsigned unit = encoding == Encoding::Utf16Le ? (b << 8 | a) : (a << 8 | b);
    if (unit >= 0xD800 && unit <= 0xDBFF) whole -= 2;
  }
  return whole;
}

// Through Cp936, the one conversion to the program's code page: a character it cannot hold
// becomes "?", never a look-alike that would make another address of a file's line.
std::string Cp936From(Encoding encoding, std::string_view bytes) {
  if (encoding == Encoding::Utf8) return Cp936(WideFrom(CP_UTF8, bytes));
  std::wstring wide(bytes.size() / 2, L'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    wide[i] = static_cast<wchar_t>(encoding == Encoding::Utf16Le ? (b << 8 | a) : (a << 8 | b));
  }
  return Cp936(wide);
}

}  // namespace dorvane
