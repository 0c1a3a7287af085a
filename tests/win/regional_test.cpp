// The clock's regional settings, read from the locale the tests run in.
#include <windows.h>

#include <gtest/gtest.h>

#include "regional.h"

namespace dorvane {
namespace {

TEST(Win32Clock, ReadsTheRegionalSettingsOfTheChineseLocale) {
  ASSERT_EQ(GetACP(), 936u) << "run under LANG=zh_CN.UTF-8";
  // The test prefix pins these in HKCU\Control Panel\International.
  const RegionalSettings r = Win32Clock().Regional();
  EXPECT_EQ(r.shortDatePattern, "yyyy/M/d");
  EXPECT_EQ(r.dateSeparator, "/");
  EXPECT_EQ(r.timeSeparator, ":");
  EXPECT_FALSE(r.hourLeadingZero);
  EXPECT_FALSE(r.twelveHourClock);
  EXPECT_EQ(r.amText, "上午");
  EXPECT_EQ(r.pmText, "下午");
  EXPECT_FALSE(r.markerBeforeTime);
  EXPECT_TRUE(r.farEast);
  EXPECT_EQ(r.longMonthNames[0], "一月");
  EXPECT_EQ(r.longMonthNames[11], "十二月");
  EXPECT_EQ(r.longDayNames[0], "星期日");  // Sunday first
  EXPECT_EQ(r.longDayNames[1], "星期一");
  EXPECT_EQ(r.longDayNames[6], "星期六");
}

}  // namespace
}  // namespace dorvane
