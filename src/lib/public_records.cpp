/*
 * Copies records between the modules' types and the public ones, tokens and times in both
 * directions, profiles and activities outward only. The braces fill members by position, so the
 * values must follow the declaration order: two swapped neighbours of the same type would still
 * compile.
 */
#include "lib/conversions.h"

namespace velto::lib {

TimePoint ToPublic(const platform::json::TimePoint& t) { return {t.Seconds(), t.Nanos()}; }

platform::json::TimePoint ToInner(const TimePoint& t) { return {t.seconds, t.nanos}; }

UserProfile ToPublic(const types::UserProfile& p) {
  return {p.UserName, p.DisplayName, {ToPublic(p.LevelUpdateDate)}};
}

Activity ToPublic(const types::Activity& a) {
  return {a.ActivityID,
          a.ActivityName,
          a.Description,
          a.StartTimeLocal,
          a.StartTimeGMT,
          {a.ActivityType.TypeID, a.ActivityType.TypeKey, a.ActivityType.ParentTypeID},
          {a.EventType.TypeID, a.EventType.TypeKey},
          a.Distance,
          a.Duration,
          a.ElapsedDuration,
          a.MovingDuration,
          a.ElevationGain,
          a.ElevationLoss,
          a.AverageSpeed,
          a.MaxSpeed,
          a.Calories,
          a.AverageHR,
          a.MaxHR};
}

velto::OAuth2Token ToPublic(const types::OAuth2Token& t) {
  return {t.AccessToken, t.TokenType,           t.ExpiresIn,          t.RefreshToken,
          t.Scope,       ToPublic(t.CreatedAt), ToPublic(t.ExpiresAt)};
}

// Keep this list in step with the ToPublic above, since the client sends its token through both
// around a login or session load.
types::OAuth2Token ToInner(const velto::OAuth2Token& t) {
  return {t.AccessToken, t.TokenType,          t.ExpiresIn,         t.RefreshToken,
          t.Scope,       ToInner(t.CreatedAt), ToInner(t.ExpiresAt)};
}

}  // namespace velto::lib
