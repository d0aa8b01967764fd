// An activity as the activity list of the service reports it, with its activity and event type.
//
// Plain values; every member starts at its zero value. The field tables give the JSON key of
// each member for the reading rules of platform/json; keys not listed there are skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/field_table.h"

namespace velto::types {

struct ActivityType {
  std::int64_t TypeID = 0;
  std::string TypeKey;
  std::optional<std::int64_t> ParentTypeID;  // absent when the key is missing or null

  friend bool operator==(const ActivityType&, const ActivityType&) = default;
};

inline constexpr platform::json::Field kActivityTypeFields[] = {
    platform::json::Bind<&ActivityType::TypeID>("typeId"),
    platform::json::Bind<&ActivityType::TypeKey>("typeKey"),
    platform::json::Bind<&ActivityType::ParentTypeID>("parentTypeId"),
};
inline constexpr platform::json::Table kActivityTypeTable{"ActivityType", kActivityTypeFields};
constexpr const platform::json::Table& JsonTable(const ActivityType*) { return kActivityTypeTable; }

struct EventType {
  std::int64_t TypeID = 0;
  std::string TypeKey;

  friend bool operator==(const EventType&, const EventType&) = default;
};

inline constexpr platform::json::Field kEventTypeFields[] = {
    platform::json::Bind<&EventType::TypeID>("typeId"),
    platform::json::Bind<&EventType::TypeKey>("typeKey"),
};
inline constexpr platform::json::Table kEventTypeTable{"EventType", kEventTypeFields};
constexpr const platform::json::Table& JsonTable(const EventType*) { return kEventTypeTable; }

struct Activity {
  std::int64_t ActivityID = 0;
  std::string ActivityName;
  std::string Description;
  std::string StartTimeLocal;  // the service's text, not parsed
  std::string StartTimeGMT;    // the service's text, not parsed
  types::ActivityType ActivityType;
  types::EventType EventType;
  double Distance = 0;  // metres
  double Duration = 0;  // seconds
  double ElapsedDuration = 0;
  double MovingDuration = 0;
  double ElevationGain = 0;
  double ElevationLoss = 0;
  double AverageSpeed = 0;
  double MaxSpeed = 0;
  double Calories = 0;
  double AverageHR = 0;
  double MaxHR = 0;

  friend bool operator==(const Activity&, const Activity&) = default;
};

inline constexpr platform::json::Field kActivityFields[] = {
    platform::json::Bind<&Activity::ActivityID>("activityId"),
    platform::json::Bind<&Activity::ActivityName>("activityName"),
    platform::json::Bind<&Activity::Description>("description"),
    platform::json::Bind<&Activity::StartTimeLocal>("startTimeLocal"),
    platform::json::Bind<&Activity::StartTimeGMT>("startTimeGMT"),
    platform::json::Bind<&Activity::ActivityType>("activityType"),
    platform::json::Bind<&Activity::EventType>("eventType"),
    platform::json::Bind<&Activity::Distance>("distance"),
    platform::json::Bind<&Activity::Duration>("duration"),
    platform::json::Bind<&Activity::ElapsedDuration>("elapsedDuration"),
    platform::json::Bind<&Activity::MovingDuration>("movingDuration"),
    platform::json::Bind<&Activity::ElevationGain>("elevationGain"),
    platform::json::Bind<&Activity::ElevationLoss>("elevationLoss"),
    platform::json::Bind<&Activity::AverageSpeed>("averageSpeed"),
    platform::json::Bind<&Activity::MaxSpeed>("maxSpeed"),
    platform::json::Bind<&Activity::Calories>("calories"),
    platform::json::Bind<&Activity::AverageHR>("averageHR"),
    platform::json::Bind<&Activity::MaxHR>("maxHR"),
};
inline constexpr platform::json::Table kActivityTable{"Activity", kActivityFields};
constexpr const platform::json::Table& JsonTable(const Activity*) { return kActivityTable; }

}  // namespace velto::types
