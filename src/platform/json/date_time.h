// Reading the two date-and-time text forms that records carry.
//
// Both forms start "YYYY-MM-DDTh:mm:ss": a four-digit year, a two-digit month and a day that
// exists in that month (leap years counted), a capital T, a one- or two-digit hour 0-23, two-digit
// minutes and seconds 0-59, and an optional fraction of a point or comma and one or more digits,
// of which the first nine count. The zoneless form ends there and is taken as UTC; the RFC 3339
// form must go on with "Z" or "+hh:mm"/"-hh:mm". Nothing may follow. Every text of the form
// is a TimePoint: there is no range to fall out of.
#pragma once

#include <optional>
#include <string_view>

#include "platform/json/time_point.h"

namespace velto::platform::json {

// The point the text names, or nullopt when it is not the form.
std::optional<TimePoint> ParseZonelessDateTime(std::string_view text);
std::optional<TimePoint> ParseRfc3339DateTime(std::string_view text);

}  // namespace velto::platform::json
