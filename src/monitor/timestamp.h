// Timestamp text: the local date in the user's short-date pattern, then a blank and the time in
// the user's regional form; the blank and the time are left out at exactly 00:00:00.
#pragma once

#include <string>

#include "seams.h"

namespace dorvane {

std::string FormatShortDate(const LocalTime& time, const RegionalSettings& regional);
std::string FormatLongTime(const LocalTime& time, const RegionalSettings& regional);
std::string TimestampText(const LocalTime& time, const RegionalSettings& regional);

}  // namespace dorvane
