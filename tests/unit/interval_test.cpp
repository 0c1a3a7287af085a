/*
 * Pins, with tables of inputs and expected results, how text becomes an interval number. The
 * strict parser gives no value for text it cannot take whole; the field reader then falls back to
 * 10 and the setting reader to 15. Neither reader limits the range: 1000 stays 1000 in both, and a
 * separate clamp brings a number into 10 to 600.
 */
#include "interval.h"

#include <optional>

#include <gtest/gtest.h>

namespace dorvane {
namespace {

// Leading spaces are skipped, but a tab or a trailing space refuses the text. Hex digits may fill
// all 32 bits, so $FFFFFFFF reads as -1, while a decimal number must fit the signed range.
TEST(Interval, ParsesWholeNumbers) {
  // An empty optional marks a refused text, so a refusal cannot be mistaken for a parsed 0.
  const std::optional<std::int32_t> rejected;
  const struct {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"30", 30},
      {"0", 0},
      {"007", 7},
      {"   42", 42},
      {"+5", 5},
      {"-5", -5},
      {"  -12", -12},
      {"2147483647", 2147483647},
      {"2147483648", rejected},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", rejected},
      {"99999999999999999999", rejected},
      {"$1E", 30},
      {"x1e", 30},
      {"X1E", 30},
      {"0x1E", 30},
      {"0X1e", 30},
      {"-$10", -16},
      {"+0x10", 16},
      {"$7FFFFFFF", 2147483647},
      {"$FFFFFFFF", -1},
      {"$80000000", -2147483647 - 1},
      {"$123456789", rejected},
      {"$G", rejected},
      {"$", rejected},
      {"0x", rejected},
      {"-", rejected},
      {"+", rejected},
      {"", rejected},
      {"   ", rejected},
      {"30 ", rejected},
      {"3 0", rejected},
      {"\t30", rejected},
      {"+-3", rejected},
      {"30s", rejected},
      {"1.5", rejected},
      {"abc", rejected},
      {"0x0x1", rejected},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseWholeNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

// The minimum replaces only text that does not parse: "-7" is a number and comes back as -7.
TEST(Interval, FieldTextThatIsNoNumberReadsAsTheMinimum) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"30", 30}, {"5", 5},    {"1000", 1000}, {"-7", -7},
               {"", 10},   {"abc", 10}, {"-", 10},      {"15 ", 10}};
  for (const auto& c : cases) {
    EXPECT_EQ(ReadFieldValue(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(Interval, ClampsIntoRange) {
  const struct {
    // A 64-bit input matters for 1LL << 40: narrowed to 32 bits before the comparison it would be
    // 0 and clamp to 10 instead of 600.
    long long in;
    int out;
  } cases[] = {{-2147483648LL, 10}, {9, 10},    {10, 10},   {11, 11},
               {599, 599},          {600, 600}, {601, 600}, {1LL << 40, 600}};
  for (const auto& c : cases) {
    EXPECT_EQ(ClampInterval(c.in), c.out) << c.in;
  }
}

TEST(Interval, ReadsTheSettingWithDefaultFifteen) {
  const struct {
    const char* stored;
    int value;
  } cases[] = {
      {"", 15},        // missing file, section or key
      {"30", 30},      //
      {"5", 5},        // clamped later, by the field
      {"1000", 1000},  //
      {"abc", 15},     //
      {"0x1E", 30},    // "0x" becomes "$"
      {"0X1e", 30},    //
      {"0x", 15},      // too short to be rewritten, and no digits
      {"$1E", 30},     //
      {" 20", 20},     //
      {"20 ", 15},     //
      {"-0x10", -16},  // the field's rule takes a sign before "0x" as well
      {"0x-10", 15},   //
      {"99999999999", 15},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadIntervalSetting(c.stored), c.value) << '"' << c.stored << '"';
  }
}

}  // namespace
}  // namespace dorvane
