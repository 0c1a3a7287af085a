#include "regional.h"

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

#include "text.h"

namespace dorvane {

namespace {

// https://learn.microsoft.com/windows/win32/api/winnls/nf-winnls-getlocaleinfow
std::optional<std::string> LocaleText(LCTYPE type) {
  wchar_t buffer[256];
  const int n =
      GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, static_cast<int>(std::size(buffer)));
  if (n <= 0) return std::nullopt;
  return Cp936(std::wstring_view(buffer, static_cast<std::size_t>(n - 1)));  // n counts the NUL
}

void ReadText(LCTYPE type, std::string& into) {
  if (auto text = LocaleText(type)) into = *text;
}

void ReadFlag(LCTYPE type, const char* whenSet, bool& into) {
  if (auto text = LocaleText(type)) into = *text == whenSet;
}

std::string EraText() {
  const auto calendar = LocaleText(LOCALE_ICALENDARTYPE);
  const CALID id =
      calendar ? static_cast<CALID>(std::strtoul(calendar->c_str(), nullptr, 10)) : CAL_GREGORIAN;
  wchar_t buffer[256];
  if (GetCalendarInfoW(LOCALE_USER_DEFAULT, id, CAL_SERASTRING, buffer,
                       static_cast<int>(std::size(buffer)), nullptr) <= 0) {
    return {};
  }
  return Cp936(buffer);
}

}  // namespace

RegionalSettings ReadRegionalSettings() {
  RegionalSettings r;
  r.isLeadByte = Cp936LeadByte;
  ReadText(LOCALE_SSHORTDATE, r.shortDatePattern);
  ReadText(LOCALE_SDATE, r.dateSeparator);
  ReadText(LOCALE_STIME, r.timeSeparator);
  ReadFlag(LOCALE_ITLZERO, "1", r.hourLeadingZero);
  ReadFlag(LOCALE_ITIME, "0", r.twelveHourClock);
  ReadText(LOCALE_S1159, r.amText);
  ReadText(LOCALE_S2359, r.pmText);
  ReadFlag(LOCALE_ITIMEMARKPOSN, "1", r.markerBeforeTime);
  const WORD language = PRIMARYLANGID(LANGIDFROMLCID(GetUserDefaultLCID()));
  r.farEast = language == LANG_CHINESE || language == LANG_JAPANESE || language == LANG_KOREAN;
  r.eraText = EraText();
  for (int m = 0; m < 12; ++m) {
    ReadText(static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + m), r.shortMonthNames[m]);
    ReadText(static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + m), r.longMonthNames[m]);
  }
  // The locale numbers its days from Monday (1) to Sunday (7); ours start on Sunday.
  for (int d = 0; d < 7; ++d) {
    const int fromMonday = (d + 6) % 7;
    ReadText(static_cast<LCTYPE>(LOCALE_SABBREVDAYNAME1 + fromMonday), r.shortDayNames[d]);
    ReadText(static_cast<LCTYPE>(LOCALE_SDAYNAME1 + fromMonday), r.longDayNames[d]);
  }
  return r;
}

Win32Clock::Win32Clock() : regional_(ReadRegionalSettings()) {}

void Win32Clock::ReloadRegional() { regional_ = ReadRegionalSettings(); }

LocalTime Win32Clock::Now() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  LocalTime t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  t.dayOfWeek = st.wDayOfWeek;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = st.wSecond;
  t.millisecond = st.wMilliseconds;
  return t;
}

}  // namespace dorvane
