/*
 * Checks the text made from a LocalTime under given RegionalSettings, with no use of the machine's
 * clock or locale settings in the tests themselves. TimestampText is tested for the whole stamp,
 * date and time together, and FormatShortDate for the date pattern alone. The cases sit in tables,
 * and each loop pass starts from a new settings object, changes what the case needs and compares
 * the result with a literal string. The pattern tests also supply a lead-byte function, since that
 * decides whether a byte that looks like a pattern letter is one.
 */
#include "timestamp.h"

#include <gtest/gtest.h>

#include "code_pages.h"

namespace dorvane {
namespace {

// Tuesday 5 March 2024 unless a case says otherwise.
LocalTime At(int hour, int minute, int second, int millisecond = 0) {
  // The fourth value is the weekday counted from Sunday as 0, so 2 is Tuesday. It is given by hand
  // here and in the tables, and must agree with the date.
  return LocalTime{2024, 3, 5, 2, hour, minute, second, millisecond};
}

// Gives month, day and era names fixed values, so the name patterns have known answers. The lists
// begin with January and Sunday: month 3 must give "Mar", the third entry, while weekday 2 gives
// "Tue", the entry at index 2.
RegionalSettings Named() {
  RegionalSettings r;
  r.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  r.longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                      "July",    "August",   "September", "October", "November", "December"};
  r.shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  r.longDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  r.eraText = "A.D.";
  return r;
}

struct Case {
  const char* name;
  // Changes only the settings the case is about. A plain function pointer is enough because none
  // of the lambdas captures anything.
  void (*setup)(RegionalSettings&);
  LocalTime time;
  const char* expected;
};

TEST(Timestamp, RendersDateAndTimeInTheRegionalForm) {
  // On the 12-hour clock, hours 0 and 12 both show as 12, with AM and PM telling them apart, and
  // 23 shows as 11 PM. The time is dropped only when hour, minute and second are all zero:
  // 0:00:00.999 gives the date alone, 0:00:01 does not.
  const Case cases[] = {
      {"Chinese default", [](RegionalSettings&) {}, At(14, 7, 9), "2024/3/5 14:07:09"},
      {"single-digit hour, no leading zero", [](RegionalSettings&) {}, At(9, 5, 3),
       "2024/3/5 9:05:03"},
      {"leading zero on the hour", [](RegionalSettings& r) { r.hourLeadingZero = true; },
       At(9, 5, 3), "2024/3/5 09:05:03"},
      {"regional separators",
       [](RegionalSettings& r) {
         r.dateSeparator = "-";
         r.timeSeparator = ".";
       },
       At(14, 7, 9), "2024-3-5 14.07.09"},
      {"midnight gives the date alone", [](RegionalSettings&) {}, At(0, 0, 0), "2024/3/5"},
      {"milliseconds do not count", [](RegionalSettings&) {}, At(0, 0, 0, 999), "2024/3/5"},
      {"one second past midnight", [](RegionalSettings&) {}, At(0, 0, 1), "2024/3/5 0:00:01"},
      {"12-hour, marker after, afternoon", [](RegionalSettings& r) { r.twelveHourClock = true; },
       At(14, 7, 9), "2024/3/5 2:07:09 PM"},
      {"12-hour, half past midnight", [](RegionalSettings& r) { r.twelveHourClock = true; },
       At(0, 30, 0), "2024/3/5 12:30:00 AM"},
      {"12-hour, noon", [](RegionalSettings& r) { r.twelveHourClock = true; }, At(12, 0, 0),
       "2024/3/5 12:00:00 PM"},
      {"12-hour, 11 at night", [](RegionalSettings& r) { r.twelveHourClock = true; },
       At(23, 59, 59), "2024/3/5 11:59:59 PM"},
      {"12-hour, marker before, with leading zero",
       [](RegionalSettings& r) {
         r.twelveHourClock = true;
         // The marker then stands between date and time with a space on each side, and the leading
         // zero still applies to the hour.
         r.markerBeforeTime = true;
         r.hourLeadingZero = true;
         r.amText = "上午";
         r.pmText = "下午";
       },
       At(9, 5, 3), "2024/3/5 上午 09:05:03"},
      {"12-hour midnight still date only", [](RegionalSettings& r) { r.twelveHourClock = true; },
       At(0, 0, 0), "2024/3/5"},
  };
  for (const auto& c : cases) {
    // Made anew for each case, so one setup cannot leak into the next; an empty setup tests the
    // defaults.
    RegionalSettings regional;
    c.setup(regional);
    EXPECT_EQ(TimestampText(c.time, regional), c.expected) << c.name;
  }
}

// The length of a run of one letter picks the form: for 2009, "y" gives 9, "yy" and "yyy" give 09,
// and "yyyy" gives 2009. Inside quotes a doubled quote yields one quote character, and a literal
// left open runs to the end of the pattern.
TEST(Timestamp, ShortDatePatterns) {
  const struct {
    const char* pattern;
    // When set, "gg" yields nothing even though Named() fills in eraText, and the space after it
    // stays: " 2024/3/5".
    bool farEast;
    LocalTime time;
    const char* expected;
  } cases[] = {
      {"d dd M MM", false, At(1, 0, 0), "5 05 3 03"},
      {"dd/MM/yyyy", false, LocalTime{2024, 12, 25, 3}, "25/12/2024"},
      {"y yy yyy yyyy", false, LocalTime{2009, 1, 1, 4}, "9 09 09 2009"},
      {"yyyy", false, LocalTime{987, 1, 1, 0}, "0987"},
      {"ddd dddd", false, At(1, 0, 0), "Tue Tuesday"},
      {"MMM MMMM", false, At(1, 0, 0), "Mar March"},
      {"gg yyyy/M/d", false, At(1, 0, 0), "A.D. 2024/3/5"},
      {"g yyyy", false, At(1, 0, 0), "A.D. 2024"},
      {"gg yyyy/M/d", true, At(1, 0, 0), " 2024/3/5"},
      {"yyyy'年'M'月'd'日'", true, At(1, 0, 0), "2024年3月5日"},
      {"yyyy年M月d日", true, At(1, 0, 0), "2024年3月5日"},
      {"'d''M' d", false, At(1, 0, 0), "d'M 5"},
      {"d''M", false, At(1, 0, 0), "53"},  // an empty quoted literal
      {"'unterminated d", false, At(1, 0, 0), "unterminated d"},
      {"yyyy.M.d", false, At(1, 0, 0), "2024.3.5"},
      // Second bytes 0x4D ('M'), 0x64 ('d') and 0x79 ('y') belong to their characters.
      {"yyyy\xB1\x4D"
       "d\xB1\x64"
       "M\xB1\x79",
       true, At(1, 0, 0),
       "2024\xB1\x4D"
       "5\xB1\x64"
       "3\xB1\x79"},
  };
  for (const auto& c : cases) {
    RegionalSettings regional = Named();
    regional.isLeadByte = testing::Cp936Lead;
    regional.shortDatePattern = c.pattern;
    regional.farEast = c.farEast;
    EXPECT_EQ(FormatShortDate(c.time, regional), c.expected) << c.pattern;
  }
}

// A pattern's double-byte characters are those of the system's code page: in 932, 0xB1 is a
// one-byte character and the "d" after it is the day.
TEST(Timestamp, PatternCharactersFollowTheSystemsCodePage) {
  const struct {
    const char* name;
    LeadByteTest lead;
    // The literals are split after the hex escapes because "d" is itself a hex digit and would be
    // read as part of \xB1.
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"936", testing::Cp936Lead,
       "yyyy\xB1"
       "d",
       "2024\xB1"
       "d"},
      {"932", testing::Cp932Lead,
       "yyyy\xB1"
       "d",
       "2024\xB1"
       "5"},
      {"932, a real double-byte character", testing::Cp932Lead,
       "yyyy\x94\x4D"
       "d",
       "2024\x94\x4D"
       "5"},
      {"1252", nullptr, "d\xE9M",
       "5\xE9"
       "3"},
  };
  for (const auto& c : cases) {
    RegionalSettings regional;
    // Null, as in the 1252 case, means there are no double-byte characters: 0xE9 is copied alone
    // and the M after it becomes the month, 3.
    regional.isLeadByte = c.lead;
    regional.shortDatePattern = c.pattern;
    EXPECT_EQ(FormatShortDate(At(1, 0, 0), regional), c.expected) << c.name;
  }
}

TEST(Timestamp, DateSeparatorStandsInForEverySlash) {
  RegionalSettings regional;
  regional.shortDatePattern = "yyyy/MM/dd";
  // The separator may be longer than one byte.
  regional.dateSeparator = "年";
  EXPECT_EQ(FormatShortDate(At(1, 0, 0), regional), "2024年03年05");
  // Only the unquoted slash takes the separator, so the two come out differently.
  regional.shortDatePattern = "yyyy'/'M/d";
  regional.dateSeparator = "-";
  EXPECT_EQ(FormatShortDate(At(1, 0, 0), regional), "2024/3-5") << "a quoted slash is literal";
}

}  // namespace
}  // namespace dorvane
