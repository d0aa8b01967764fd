// Reading the two date-and-time text forms that records carry.
//
// Both forms start "YYYY-MM-DDTh:mm:ss": a four-digit year, a two-digit month and a day that
// exists in that month (leap years counted), a capital T, a one- or two-digit hour 0-23, two-digit
// minutes and seconds 0-59, and an optional fraction of a point or comma and one or more digits,
// of which the first nine count. The zoneless form ends there and is taken as UTC; the RFC 3339
// form must go on with "Z" or "+hh:mm"/"-hh:mm". Nothing may follow.
#pragma once

#include <expected>
#include <string_view>

#include "platform/json/field_table.h"

namespace velto::platform::json {

enum class DateTimeFault {
  kMalformed,   // not the form
  kOutOfRange,  // the form, but outside what a TimePoint holds (about 1678 to 2262)
};

std::expected<TimePoint, DateTimeFault> ParseZonelessDateTime(std::string_view text);
std::expected<TimePoint, DateTimeFault> ParseRfc3339DateTime(std::string_view text);

}  // namespace velto::platform::json
