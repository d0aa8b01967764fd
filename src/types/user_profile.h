// The user's profile as the service reports it, and GarminTime, the time form it carries.
//
// GarminTime is a time point that differs from the platform's only in how it is read from JSON:
// a text "YYYY-MM-DDTh:mm:ss" with an optional fraction and no zone, taken as UTC, any year
// from 0000 to 9999; null, an empty text or any other JSON type is refused. Default-constructed
// it is the zero time.
#pragma once

#include <string>

#include "platform/json/field_table.h"

namespace velto::types {

struct GarminTime : platform::json::TimePoint {
  using TimePoint::TimePoint;
  GarminTime() = default;
  // Implicit on purpose: a GarminTime stands wherever a time point does.
  GarminTime(platform::json::TimePoint t) : TimePoint(t) {}  // NOLINT
};

struct UserProfile {
  std::string UserName;
  std::string DisplayName;
  GarminTime LevelUpdateDate;  // the zero time when the key is absent

  friend bool operator==(const UserProfile&, const UserProfile&) = default;
};

inline constexpr platform::json::Field kUserProfileFields[] = {
    platform::json::Bind<&UserProfile::UserName>("userName"),
    platform::json::Bind<&UserProfile::DisplayName>("displayName"),
    platform::json::BindTime<&UserProfile::LevelUpdateDate, platform::json::Kind::kZonelessTime>(
        "levelUpdateDate"),
};
inline constexpr platform::json::Table kUserProfileTable{"UserProfile", kUserProfileFields};
constexpr const platform::json::Table& JsonTable(const UserProfile*) { return kUserProfileTable; }

}  // namespace velto::types
