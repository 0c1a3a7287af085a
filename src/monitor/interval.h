// The check interval's number rules: the interval field's whole-number reading, the settings
// file's value reading and the range the interval is kept in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dorvane {

inline constexpr int kMinInterval = 10;
inline constexpr int kMaxInterval = 600;
inline constexpr int kDefaultInterval = 15;  // when SetUp.ini has no usable value

// Optional leading blanks, an optional sign, then decimal digits within a signed 32-bit value,
// or at most eight hexadecimal digits after "$", "x", "X" or "0x" (wrapping to negative);
// nothing may follow, not even a blank.
std::optional<std::int32_t> ParseWholeNumber(std::string_view text);

// What reading the interval field gives: its whole number, or the minimum for anything else.
int ReadFieldValue(std::string_view text);

int ClampInterval(long long value);

// The profile value of `time` as read by the start sequence: "0x"/"0X" becomes "$" when the
// text is longer than two characters; anything rejected (or no value at all) gives 15.
int ReadIntervalSetting(std::string_view valueText);

}  // namespace dorvane
