// The JSON documents the sandbox serves by default: the consumer document, the user profile and
// the activity list.
//
// The profile and the activities carry keys the client has no field for (objects and arrays
// among them) and the edge values a listing must get right: distances of 0, 4, 125, 375 and
// 10012.5 m, durations of 0, 0.4, 3599.9, 3600 and 90000 s, parentTypeId present, absent and
// null, a null description and an escaped character in a name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sandbox/sandbox.h"

namespace velto::sandbox {

inline constexpr std::size_t kDefaultActivityCount = 7;

std::string ConsumerDocument(std::string_view key, std::string_view secret);
std::string DefaultProfile(const Account& account);
// A JSON array of the first `limit` built-in activities (all of them when `limit` is larger).
std::string DefaultActivities(std::size_t limit);

}  // namespace velto::sandbox
