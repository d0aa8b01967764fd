// The records libvelto exchanges with the service and keeps in the session file.
//
// Plain values; every member starts at its zero value (empty text, 0, absent, the epoch). The
// comments give each member's JSON key in the service's answers. A record that decoded is
// whole: an answer with a value of the wrong type fails its request instead.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace velto {

// A point in time to the nanosecond, UTC: whole seconds since 1970-01-01T00:00:00Z (rounded
// down) and the nanoseconds after them (0 to 999'999'999). It holds every year from 0000 to
// 9999, which a std::chrono time point to the nanosecond does not. The zero value is the epoch.
struct TimePoint {
  std::chrono::sys_seconds seconds{};
  std::chrono::nanoseconds nanos{};

  friend auto operator<=>(const TimePoint&, const TimePoint&) = default;
};

// The time form of the profile: read from a text "YYYY-MM-DDTh:mm:ss" with an optional
// fraction and no zone, taken as UTC.
struct GarminTime : TimePoint {};

struct UserProfile {
  std::string UserName;        // userName
  std::string DisplayName;     // displayName
  GarminTime LevelUpdateDate;  // levelUpdateDate; the epoch when absent

  friend bool operator==(const UserProfile&, const UserProfile&) = default;
};

struct ActivityType {
  std::int64_t TypeID = 0;                   // typeId
  std::string TypeKey;                       // typeKey, such as "running"
  std::optional<std::int64_t> ParentTypeID;  // parentTypeId; absent when missing or null

  friend bool operator==(const ActivityType&, const ActivityType&) = default;
};

struct EventType {
  std::int64_t TypeID = 0;  // typeId
  std::string TypeKey;      // typeKey

  friend bool operator==(const EventType&, const EventType&) = default;
};

struct Activity {
  std::int64_t ActivityID = 0;       // activityId
  std::string ActivityName;          // activityName
  std::string Description;           // description
  std::string StartTimeLocal;        // startTimeLocal: the service's text, not parsed
  std::string StartTimeGMT;          // startTimeGMT: the service's text, not parsed
  velto::ActivityType ActivityType;  // activityType
  velto::EventType EventType;        // eventType
  double Distance = 0;               // distance, metres
  double Duration = 0;               // duration, seconds
  double ElapsedDuration = 0;        // elapsedDuration
  double MovingDuration = 0;         // movingDuration
  double ElevationGain = 0;          // elevationGain
  double ElevationLoss = 0;          // elevationLoss
  double AverageSpeed = 0;           // averageSpeed
  double MaxSpeed = 0;               // maxSpeed
  double Calories = 0;               // calories
  double AverageHR = 0;              // averageHR
  double MaxHR = 0;                  // maxHR

  friend bool operator==(const Activity&, const Activity&) = default;
};

// What the session file keeps: {"domain", "username", "auth_token"}.
struct SessionData {
  std::string Domain;
  std::string Username;
  std::string AuthToken;  // the complete Authorization value: a secret

  friend bool operator==(const SessionData&, const SessionData&) = default;
};

// The consumer key and secret that sign the OAuth 1.0 requests of a sign-in.
struct OAuthConsumer {
  std::string ConsumerKey;     // consumer_key
  std::string ConsumerSecret;  // consumer_secret

  friend bool operator==(const OAuthConsumer&, const OAuthConsumer&) = default;
};

// The OAuth 1.0 token and secret obtained for a service ticket.
struct OAuth1Token {
  std::string OAuthToken;        // oauth_token
  std::string OAuthTokenSecret;  // oauth_token_secret
  std::string MFAToken;          // mfa_token; may be empty
  std::string Domain;            // the service domain it was obtained for

  friend bool operator==(const OAuth1Token&, const OAuth1Token&) = default;
};

// The OAuth 2.0 bearer token of a sign-in.
struct OAuth2Token {
  std::string AccessToken;     // access_token
  std::string TokenType;       // token_type, such as "Bearer"
  std::int64_t ExpiresIn = 0;  // expires_in: seconds, counted from the exchange
  std::string RefreshToken;    // refresh_token
  std::string Scope;           // scope
  TimePoint CreatedAt;         // as the answer gives it; the exchange sets none
  TimePoint ExpiresAt;         // the exchange's time plus ExpiresIn; the epoch without one

  friend bool operator==(const OAuth2Token&, const OAuth2Token&) = default;
};

}  // namespace velto
