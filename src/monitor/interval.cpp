/*
 * Turns interval text into seconds: both readers share one strict number parser and differ in
 * their fallback, 10 for the field and 15 for the stored setting. Neither limits a number that
 * parses, so "5000" comes back as 5000 from both. A caller that needs 10 to 600 passes the result
 * through ClampInterval afterwards.
 */
#include "interval.h"

#include <algorithm>

namespace dorvane {

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> ParseWholeNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  std::size_t digitsFrom = i;
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    digitsFrom = i + 1;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    digitsFrom = i + 2;
  }
  // A bare sign, a lone "$" or a lone "0x" leaves no digits and is rejected.
  const std::string_view digits = text.substr(std::min(digitsFrom, text.size()));
  if (digits.empty()) return std::nullopt;

  if (hex) {
    // Eight digits fill 32 bits; the top bit set reads as a negative number.
    if (digits.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
      const int digit = HexDigitValue(c);
      if (digit < 0) return std::nullopt;
      value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    // Unsigned negation wraps, so "-$1" becomes 0xFFFFFFFF, which reads as -1.
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
  }

  // The negative side reaches one further than the positive side.
  const std::int64_t limit = negative ? std::int64_t{2147483648} : std::int64_t{2147483647};
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after every digit, so the 64-bit value cannot overflow however long the text is.
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

int ReadFieldValue(std::string_view text) { return ParseWholeNumber(text).value_or(kMinInterval); }

int ClampInterval(long long value) {
  // Clamped before narrowing, so a value too big for int cannot wrap into the range.
  return static_cast<int>(std::clamp<long long>(value, kMinInterval, kMaxInterval));
}

int ReadIntervalSetting(std::string_view valueText) {
  std::string text(valueText);
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.replace(0, 2, "$");
  }
  return ParseWholeNumber(text).value_or(kDefaultInterval);
}

}  // namespace dorvane
