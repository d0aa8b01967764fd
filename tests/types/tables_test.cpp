// Each record's field table: every JSON key reaches its own member.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/json/decode.h"
#include "tests/support/status_matchers.h"
#include "types/activity.h"
#include "types/oauth1_token.h"
#include "types/oauth2_token.h"
#include "types/oauth_consumer.h"
#include "types/session_data.h"
#include "types/user_profile.h"

namespace velto::types {
namespace {

using platform::json::DecodeWhole;
using test_support::IsOk;
using namespace std::chrono;

TEST(FieldTables, ActivityKeysReachTheirMembers) {
  const auto got = DecodeWhole<std::vector<Activity>>(R"([{
      "activityId": 1, "activityName": "name", "description": "desc",
      "startTimeLocal": "local", "startTimeGMT": "gmt",
      "activityType": {"typeId": 2, "typeKey": "running", "parentTypeId": 3},
      "eventType": {"typeId": 4, "typeKey": "race"},
      "distance": 5, "duration": 6, "elapsedDuration": 7, "movingDuration": 8,
      "elevationGain": 9, "elevationLoss": 10, "averageSpeed": 11, "maxSpeed": 12,
      "calories": 13, "averageHR": 14, "maxHR": 15}])");
  ASSERT_THAT(got, IsOk());
  ASSERT_EQ(got->size(), 1u);
  const Activity want{.ActivityID = 1,
                      .ActivityName = "name",
                      .Description = "desc",
                      .StartTimeLocal = "local",
                      .StartTimeGMT = "gmt",
                      .ActivityType = {.TypeID = 2, .TypeKey = "running", .ParentTypeID = 3},
                      .EventType = {.TypeID = 4, .TypeKey = "race"},
                      .Distance = 5,
                      .Duration = 6,
                      .ElapsedDuration = 7,
                      .MovingDuration = 8,
                      .ElevationGain = 9,
                      .ElevationLoss = 10,
                      .AverageSpeed = 11,
                      .MaxSpeed = 12,
                      .Calories = 13,
                      .AverageHR = 14,
                      .MaxHR = 15};
  EXPECT_EQ(got->front(), want);
}

TEST(FieldTables, ProfileSessionAndOAuthKeysReachTheirMembers) {
  const auto profile = DecodeWhole<UserProfile>(
      R"({"userName": "u", "displayName": "d", "levelUpdateDate": "2024-05-06T07:08:09.5"})");
  ASSERT_THAT(profile, IsOk());
  EXPECT_EQ(*profile, (UserProfile{"u", "d", sys_days{2024y / 5 / 6} + 7h + 8min + 9s + 500ms}));

  const auto session =
      DecodeWhole<SessionData>(R"({"domain": "d", "username": "u", "auth_token": "t"})");
  ASSERT_THAT(session, IsOk());
  EXPECT_EQ(*session, (SessionData{"d", "u", "t"}));

  const auto consumer =
      DecodeWhole<OAuthConsumer>(R"({"consumer_key": "k", "consumer_secret": "s"})");
  ASSERT_THAT(consumer, IsOk());
  EXPECT_EQ(*consumer, (OAuthConsumer{"k", "s"}));

  const auto token1 = DecodeWhole<OAuth1Token>(
      R"({"oauth_token": "t", "oauth_token_secret": "s", "mfa_token": "m", "domain": "d"})");
  ASSERT_THAT(token1, IsOk());
  EXPECT_EQ(*token1, (OAuth1Token{"t", "s", "m", "d"}));

  const auto token2 = DecodeWhole<OAuth2Token>(
      R"({"access_token": "a", "token_type": "Bearer", "expires_in": 60, "refresh_token": "r",
          "scope": "s", "CreatedAt": "2024-01-01T00:00:00Z",
          "ExpiresAt": "2024-01-01T00:01:00Z"})");
  ASSERT_THAT(token2, IsOk());
  const sys_time<nanoseconds> created = sys_days{2024y / 1 / 1};
  EXPECT_EQ(*token2, (OAuth2Token{"a", "Bearer", 60, "r", "s", created, created + 1min}));
}

}  // namespace
}  // namespace velto::types
