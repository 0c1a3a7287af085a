#include "timestamp.h"

#include <cstddef>
#include <string_view>

namespace dorvane {

namespace {

void AppendNumber(std::string& out, int value, std::size_t minDigits) {
  std::string digits = std::to_string(value);
  if (digits.size() < minDigits) out.append(minDigits - digits.size(), '0');
  out += digits;
}

// Names come from the regional settings; an index it has no name for gives nothing rather than
// reading past the table.
void AppendName(std::string& out, const std::vector<std::string>& names, int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < names.size()) {
    out += names[static_cast<std::size_t>(index)];
  }
}

}  // namespace

std::string FormatShortDate(const LocalTime& time, const RegionalSettings& regional) {
  const std::string_view pattern = regional.shortDatePattern;
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (regional.isLeadByte && regional.isLeadByte(static_cast<unsigned char>(c)) &&
        i + 1 < pattern.size()) {
      // A double-byte character is literal text, even when its second byte looks like d, M or y.
      out.append(pattern.substr(i, 2));
      i += 2;
      continue;
    }
    if (c == '\'') {
      // Quoted literal; two quotes in a row stand for one quote.
      ++i;
      while (i < pattern.size()) {
        if (pattern[i] == '\'') {
          if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
            out += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += pattern[i++];
      }
      continue;
    }
    if (c == 'd' || c == 'M' || c == 'y' || c == 'g') {
      std::size_t count = 1;
      while (i + count < pattern.size() && pattern[i + count] == c) ++count;
      i += count;
      switch (c) {
        case 'd':
          if (count >= 4) {
            AppendName(out, regional.longDayNames, time.dayOfWeek);
          } else if (count == 3) {
            AppendName(out, regional.shortDayNames, time.dayOfWeek);
          } else {
            AppendNumber(out, time.day, count);
          }
          break;
        case 'M':
          if (count >= 4) {
            AppendName(out, regional.longMonthNames, time.month - 1);
          } else if (count == 3) {
            AppendName(out, regional.shortMonthNames, time.month - 1);
          } else {
            AppendNumber(out, time.month, count);
          }
          break;
        case 'y':
          if (count >= 4) {
            AppendNumber(out, time.year, 4);
          } else {
            AppendNumber(out, time.year % 100, count >= 2 ? 2 : 1);
          }
          break;
        default:  // 'g': the era, which Chinese, Japanese and Korean systems leave out
          if (!regional.farEast) out += regional.eraText;
          break;
      }
      continue;
    }
    if (c == '/') {
      out += regional.dateSeparator;
    } else {
      out += c;
    }
    ++i;
  }
  return out;
}

std::string FormatLongTime(const LocalTime& time, const RegionalSettings& regional) {
  int hour = time.hour;
  if (regional.twelveHourClock) {
    hour %= 12;
    if (hour == 0) hour = 12;
  }
  std::string clock;
  AppendNumber(clock, hour, regional.hourLeadingZero ? 2 : 1);
  clock += regional.timeSeparator;
  AppendNumber(clock, time.minute, 2);
  clock += regional.timeSeparator;
  AppendNumber(clock, time.second, 2);
  if (!regional.twelveHourClock) return clock;

  const std::string& marker = time.hour < 12 ? regional.amText : regional.pmText;
  return regional.markerBeforeTime ? marker + " " + clock : clock + " " + marker;
}

std::string TimestampText(const LocalTime& time, const RegionalSettings& regional) {
  std::string text = FormatShortDate(time, regional);
  // A moment of exactly midnight reads as the date alone; the milliseconds do not count.
  if (time.hour != 0 || time.minute != 0 || time.second != 0) {
    text += ' ';
    text += FormatLongTime(time, regional);
  }
  return text;
}

}  // namespace dorvane
