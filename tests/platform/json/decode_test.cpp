// The reading rules, per target type: key matching, skipping, nulls, type and range checks,
// malformed input, and the two ways of feeding text.
#include "platform/json/decode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/status_matchers.h"
#include "types/activity.h"
#include "types/oauth2_token.h"
#include "types/oauth_consumer.h"
#include "types/session_data.h"
#include "types/user_profile.h"

namespace velto::platform::json {
namespace {

using test_support::ErrorTextIs;
using test_support::IsOk;
using ::testing::HasSubstr;
using ::testing::Not;
using types::Activity;
using types::OAuth2Token;
using types::OAuthConsumer;
using types::SessionData;
using types::UserProfile;

// A body and what decoding it must give: the value, or an error whose text holds `error`.
template <class T>
struct Case {
  std::string_view body;
  std::optional<T> want;
  std::string_view error = "";
};

template <class T>
void ExpectWhole(const std::vector<Case<T>>& cases) {
  for (const Case<T>& c : cases) {
    SCOPED_TRACE(c.body);
    const auto got = DecodeWhole<T>(c.body);
    if (c.want) {
      ASSERT_THAT(got, IsOk());
      EXPECT_TRUE(*got == *c.want);
    } else {
      EXPECT_THAT(got, ErrorTextIs(HasSubstr(c.error)));
    }
  }
}

// Feeds `body` one byte at a time until the decoder asks for no more; returns the bytes fed.
template <class T>
std::size_t FeedByteByByte(FirstValueDecoder<T>& decoder, std::string_view body) {
  std::size_t fed = 0;
  while (fed < body.size() && decoder.Write(body.substr(fed, 1))) ++fed;
  return fed < body.size() ? fed + 1 : fed;
}

UserProfile Profile(std::string user, std::string display = "") {
  UserProfile p;
  p.UserName = std::move(user);
  p.DisplayName = std::move(display);
  return p;
}

TEST(DecodeUserProfile, FollowsTheReadingRules) {
  ExpectWhole<UserProfile>({
      {R"({"userName":"a","displayName":"d"})", Profile("a", "d")},
      // Both keys reach the same field; the later one wins, as for any repeated key.
      {R"({"userName":"a","USERNAME":"b"})", Profile("b")},
      {R"({"USERNAME":"a","DisplayNAME":"d"})", Profile("a", "d")},
      // U+017F LONG S folds onto s; U+0130 folds onto nothing ASCII.
      {R"({"di\u017fplayName":"d"})", Profile("", "d")},
      {R"({"d\u0130splayName":"d"})", Profile("")},
      {R"({"userName":"a","userName":"b"})", Profile("b")},
      {R"({"userName":"a","userName":null})", Profile("a")},
      {R"({"extra":{"userName":"no","a":[1,{"b":null}],"c":"x"},"userName":"u","n":[[]]})",
       Profile("u")},
      {R"({"userName":null,"displayName":null})", Profile("")},
      {"null", Profile("")},
      {" {} \n", Profile("")},
      {R"({"userName":"caf\u00e9 \ud83d\ude00"})", Profile("caf\xC3\xA9 \xF0\x9F\x98\x80")},
      {R"({"userName":5})", std::nullopt, "cannot decode number into userName (string)"},
      {R"({"userName":true})", std::nullopt, "cannot decode boolean into userName"},
      {R"({"userName":{}})", std::nullopt, "cannot decode object into userName"},
      {R"({"displayName":["a"]})", std::nullopt, "cannot decode array into displayName"},
      {"[]", std::nullopt, "cannot decode array into UserProfile"},
      {R"("text")", std::nullopt, "cannot decode string into UserProfile"},
      {"5", std::nullopt, "cannot decode number into UserProfile"},
      {R"({"userName":})", std::nullopt, "json: syntax error"},
      {R"({"userName":"a")", std::nullopt, "json: unexpected end of input"},
      {"", std::nullopt, "json: unexpected end of input"},
      {"{\"userName\":\"\xFF\"}", std::nullopt, "json:"},
      {R"({} x)", std::nullopt, "invalid character after top-level value"},
      {R"({}{})", std::nullopt, "invalid character after top-level value"},
  });
}

TEST(DecodeUserProfile, ErrorTextsNeverHoldStringContent) {
  for (std::string_view body :
       {R"({"levelUpdateDate":"secret-value"})", R"({"userName":["secret-value"]})",
        R"(["secret-value"])", R"({"secret-value":1,"userName":2})"}) {
    SCOPED_TRACE(body);
    const auto got = DecodeWhole<UserProfile>(body);
    EXPECT_THAT(got, ErrorTextIs(Not(HasSubstr("secret"))));
  }
}

TEST(DecodeGarminTime, AcceptsOnlyTheFixedZonelessForm) {
  using namespace std::chrono;
  const sys_time<nanoseconds> base = sys_days{2024y / 1 / 2} + 3h + 4min + 5s;
  struct TimeCase {
    std::string_view value;  // the JSON value of levelUpdateDate
    std::optional<TimePoint> want;
  };
  const TimeCase cases[] = {
      {R"("2024-01-02T03:04:05")", base},
      {R"("2024-01-02T3:04:05")", base},
      {R"("2024-01-02\u005403:04:05")", base},
      {R"("2024-01-02T03:04:05.5")", base + 500ms},
      {R"("2024-01-02T03:04:05,123456789123")", base + 123456789ns},
      {R"("2024-02-29T00:00:00")", sys_days{2024y / 2 / 29}},
      {R"("1970-01-01T00:00:00")", sys_days{1970y / 1 / 1}},
      {R"("1969-12-31T23:59:59.25")", sys_days{1970y / 1 / 1} - 750ms},
      // Every year of the form; std::chrono's nanosecond count ends within one nanosecond of
      // the last two.
      {R"("0000-01-01T00:00:00")", TimePoint(sys_days{year{0} / 1 / 1}, {})},
      {R"("9999-12-31T23:59:59.999999999")",
       TimePoint(sys_days{9999y / 12 / 31} + 23h + 59min + 59s, 999'999'999ns)},
      {R"("1600-02-29T01:02:03")", TimePoint(sys_days{1600y / 2 / 29} + 1h + 2min + 3s, {})},
      {R"("0000-02-29T00:00:00,5")", TimePoint(sys_days{year{0} / 2 / 29}, 500ms)},
      {R"("1677-09-21T00:12:43.145224191")",
       TimePoint(sys_days{1677y / 9 / 21} + 12min + 43s, 145'224'191ns)},
      {R"("2262-04-11T23:47:16.854775808")",
       TimePoint(sys_days{2262y / 4 / 11} + 23h + 47min + 16s, 854'775'808ns)},
      {R"("1700-02-29T00:00:00")", std::nullopt},  // no leap year: a century not divisible by 400
      {R"("2023-02-29T00:00:00")", std::nullopt},
      {R"("2024-04-31T00:00:00")", std::nullopt},
      {R"("2024-13-01T00:00:00")", std::nullopt},
      {R"("2024-1-02T03:04:05")", std::nullopt},
      {R"("24-01-02T03:04:05")", std::nullopt},
      {R"("2024-01-02T24:00:00")", std::nullopt},
      {R"("2024-01-02T003:04:05")", std::nullopt},
      {R"("2024-01-02T03:60:00")", std::nullopt},
      {R"("2024-01-02T03:04:60")", std::nullopt},
      {R"("2024-01-02T03:04:5")", std::nullopt},
      {R"("2024-01-02 03:04:05")", std::nullopt},
      {R"("2024-01-02T03:04:05.")", std::nullopt},
      {R"("2024-01-02T03:04:05Z")", std::nullopt},
      {R"("2024-01-02T03:04:05+01:00")", std::nullopt},
      {R"("2024-01-02T03:04:05 ")", std::nullopt},
      {R"("10000-01-01T00:00:00")", std::nullopt},
      {R"("")", std::nullopt},
      {"null", std::nullopt},
      {"20240102", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.value);
    const auto got =
        DecodeWhole<UserProfile>(R"({"levelUpdateDate":)" + std::string(c.value) + "}");
    if (c.want) {
      ASSERT_THAT(got, IsOk());
      EXPECT_EQ(got->LevelUpdateDate.Seconds(), c.want->Seconds());
      EXPECT_EQ(got->LevelUpdateDate.Nanos(), c.want->Nanos());
    } else {
      EXPECT_THAT(got, ErrorTextIs(HasSubstr("levelUpdateDate")));
    }
  }
  const auto absent = DecodeWhole<UserProfile>(R"({"userName":"u"})");
  ASSERT_TRUE(absent.has_value());
  EXPECT_EQ(absent->LevelUpdateDate, types::GarminTime{});
}

TEST(DecodeUserProfile, DeepNestingIsSkippedUpToABoundAndRefusedBeyondIt) {
  const auto nested = [](std::size_t depth) {
    return R"({"userName":"u","x":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  const auto deep = DecodeWhole<UserProfile>(nested(900));
  ASSERT_THAT(deep, IsOk());
  EXPECT_EQ(deep->UserName, "u");
  const auto too_deep = DecodeWhole<UserProfile>(nested(100000));
  EXPECT_THAT(too_deep, ErrorTextIs(HasSubstr("nesting deeper than")));
}

std::vector<Activity> Parents(std::vector<std::optional<std::int64_t>> parents) {
  std::vector<Activity> list(parents.size());
  for (std::size_t i = 0; i < parents.size(); ++i) list[i].ActivityType.ParentTypeID = parents[i];
  return list;
}

std::vector<Activity> OneWith(void (*set)(Activity&)) {
  std::vector<Activity> list(1);
  set(list[0]);
  return list;
}

TEST(DecodeActivities, FollowsTheReadingRules) {
  using List = std::vector<Activity>;
  ExpectWhole<List>({
      {"null", List{}},
      {"[]", List{}},
      {"[null]", List(1)},
      {R"([{"activityType":{"parentTypeId":null}},{"activityType":{}},)"
       R"({"activityType":{"parentTypeId":7}},{"activityType":null}])",
       Parents({std::nullopt, std::nullopt, 7, std::nullopt})},
      {R"([{"activityType":{"parentTypeId":7,"parentTypeId":null}}])", Parents({std::nullopt})},
      {R"([{"description":null,"activityName":null,"distance":null,"eventType":null}])", List(1)},
      {R"([{"activityType":{"typeId":1},"activityType":{"typeKey":"run"}}])",
       OneWith([](Activity& a) { a.ActivityType = {1, "run", std::nullopt}; })},
      {R"([{"activityId":9223372036854775807}])",
       OneWith([](Activity& a) { a.ActivityID = INT64_MAX; })},
      {R"([{"activityId":-9223372036854775808}])",
       OneWith([](Activity& a) { a.ActivityID = INT64_MIN; })},
      {R"([{"distance":5}])", OneWith([](Activity& a) { a.Distance = 5; })},
      {R"([{"distance":1.7976931348623157e308}])",
       OneWith([](Activity& a) { a.Distance = DBL_MAX; })},
      {R"([{"distance":0.1}])", OneWith([](Activity& a) { a.Distance = 0.1; })},
      {R"([{"distance":1e-400}])", List(1)},
      {R"([{"eventType":{"typeId":3,"typeKey":"race","sortOrder":[1,{"x":2}]}}])",
       OneWith([](Activity& a) { a.EventType = {3, "race"}; })},
      {"{}", std::nullopt, "cannot decode object into list of Activity"},
      {"[1]", std::nullopt, "cannot decode number into [0] (Activity)"},
      {"[[]]", std::nullopt, "cannot decode array into [0] (Activity)"},
      {R"([{},{},{},{"activityId":"5"}])", std::nullopt,
       "cannot decode string into [3].activityId (int64)"},
      {R"([{"activityId":5.0}])", std::nullopt, "fraction or exponent for [0].activityId"},
      {R"([{"activityId":5e0}])", std::nullopt, "fraction or exponent for [0].activityId"},
      {R"([{"activityType":{"typeId":1.5}}])", std::nullopt,
       "fraction or exponent for [0].activityType.typeId (int64)"},
      {R"([{"activityType":{"parentTypeId":2E1}}])", std::nullopt, "fraction or exponent"},
      {R"([{"activityId":9223372036854775808}])", std::nullopt, "out of range for [0].activityId"},
      {R"([{"activityId":-9223372036854775809}])", std::nullopt, "out of range"},
      {R"([{"activityId":100000000000000000000000}])", std::nullopt, "out of range"},
      {R"([{"distance":1e400}])", std::nullopt, "out of range for [0].distance (double)"},
      {R"([{"maxHR":-1e400}])", std::nullopt, "out of range for [0].maxHR"},
      {R"([{"distance":"1"}])", std::nullopt, "cannot decode string into [0].distance"},
      {R"([{"activityType":"running"}])", std::nullopt,
       "cannot decode string into [0].activityType (ActivityType)"},
      {R"([{"activityName":false}])", std::nullopt, "cannot decode boolean"},
      {R"([{"activityId":1},])", std::nullopt, "json: syntax error"},
      {R"([{"activityId":1})", std::nullopt, "json: unexpected end of input"},
  });
}

TEST(DecodeSessionData, FollowsTheReadingRules) {
  ExpectWhole<SessionData>({
      {R"({"domain":"d","username":"u","auth_token":"Bearer t"})",
       SessionData{"d", "u", "Bearer t"}},
      {R"({"Domain":"d","USERNAME":"u","Auth_Token":"t","extra":{"x":[1]}})",
       SessionData{"d", "u", "t"}},
      {"null", SessionData{}},
      {R"({"domain":null})", SessionData{}},
      {"[]", std::nullopt, "cannot decode array into SessionData"},
      {R"({"auth_token":7})", std::nullopt, "cannot decode number into auth_token (string)"},
      {R"({"domain":"d"} {})", std::nullopt, "after top-level value"},
  });
}

TEST(DecodeOAuthConsumer, FollowsTheReadingRules) {
  ExpectWhole<OAuthConsumer>({
      {R"({"consumer_key":"k","consumer_secret":"s","other":1})", OAuthConsumer{"k", "s"}},
      {R"({"CONSUMER_KEY":"k"})", OAuthConsumer{"k", ""}},
      {"null", OAuthConsumer{}},
      {"{}", OAuthConsumer{}},
      {R"({"consumer_key":5})", std::nullopt, "cannot decode number into consumer_key"},
      {R"("k")", std::nullopt, "cannot decode string into OAuthConsumer"},
  });
}

OAuth2Token Token(void (*set)(OAuth2Token&)) {
  OAuth2Token t;
  set(t);
  return t;
}

TEST(DecodeOAuth2Token, FollowsTheReadingRules) {
  using namespace std::chrono;
  ExpectWhole<OAuth2Token>({
      {R"({"access_token":"a","token_type":"Bearer","expires_in":3600,"refresh_token":"r",)"
       R"("scope":"s","jti":"x"})",
       Token([](OAuth2Token& t) {
         t.AccessToken = "a";
         t.TokenType = "Bearer";
         t.ExpiresIn = 3600;
         t.RefreshToken = "r";
         t.Scope = "s";
       })},
      {R"({"CreatedAt":"2024-01-02T03:04:05Z","ExpiresAt":"2024-01-02T03:04:05.25+01:00"})",
       Token([](OAuth2Token& t) {
         t.CreatedAt = sys_days{2024y / 1 / 2} + 3h + 4min + 5s;
         t.ExpiresAt = sys_days{2024y / 1 / 2} + 2h + 4min + 5s + 250ms;
       })},
      {R"({"createdat":"2024-01-02T03:04:05-00:30"})",
       Token([](OAuth2Token& t) { t.CreatedAt = sys_days{2024y / 1 / 2} + 3h + 34min + 5s; })},
      {R"({"CreatedAt":"0000-01-01T00:00:00+01:00","ExpiresAt":"9999-12-31T23:59:59.9-02:00"})",
       Token([](OAuth2Token& t) {
         t.CreatedAt = TimePoint(sys_days{year{-1} / 12 / 31} + 23h, {});
         t.ExpiresAt = TimePoint(sys_days{year{10000} / 1 / 1} + 1h + 59min + 59s, 900ms);
       })},
      {R"({"CreatedAt":null,"ExpiresAt":null,"expires_in":null})", OAuth2Token{}},
      {R"({"expires_in":3600.5})", std::nullopt, "fraction or exponent for expires_in"},
      {R"({"expires_in":"3600"})", std::nullopt, "cannot decode string into expires_in"},
      {R"({"CreatedAt":"2024-01-02T03:04:05"})", std::nullopt, "invalid date-time text"},
      {R"({"ExpiresAt":"2024-01-02T03:04:05+1:00"})", std::nullopt, "invalid date-time text"},
      {R"({"ExpiresAt":5})", std::nullopt, "cannot decode number into ExpiresAt"},
      {R"({"access_token":"a"} trailing)", std::nullopt, "after top-level value"},
  });
}

// A body that exercises every event the parser can split across chunks.
constexpr std::string_view kRichList =
    R"( [{"activityId":123456789012,"activityName":"Run \"A\" \u00e9\n","skip":{"a":[1,2.5,)"
    R"("x",{"b":null}],"c":true},"distance":12345.678e-1,"activityType":{"typeId":1,)"
    R"("TYPEKEY":"running","parentTypeId":-17},"eventType":{"typeKey":"race"}},null,)"
    R"({"maxHR":190,"description":"\ud83d\ude00"}] trailing {)";

TEST(FirstValueDecoder, ReadsTheFirstValueAndNothingAfterIt) {
  const std::size_t value_end = kRichList.rfind(']') + 1;
  const auto whole = DecodeWhole<std::vector<Activity>>(kRichList.substr(0, value_end));
  ASSERT_THAT(whole, IsOk());
  ASSERT_EQ(whole->size(), 3u);
  EXPECT_EQ((*whole)[0].ActivityName, "Run \"A\" \xC3\xA9\n");
  EXPECT_EQ((*whole)[0].Distance, 1234.5678);
  EXPECT_EQ((*whole)[0].ActivityType.ParentTypeID, -17);

  FirstValueDecoder<std::vector<Activity>> at_once;
  EXPECT_FALSE(at_once.Write(kRichList));
  const auto got_at_once = at_once.Finish();
  ASSERT_THAT(got_at_once, IsOk());
  EXPECT_TRUE(*got_at_once == *whole);

  FirstValueDecoder<std::vector<Activity>> by_byte;
  EXPECT_EQ(FeedByteByByte(by_byte, kRichList), value_end);
  const auto got_by_byte = by_byte.Finish();
  ASSERT_THAT(got_by_byte, IsOk());
  EXPECT_TRUE(*got_by_byte == *whole);

  EXPECT_FALSE(DecodeWhole<std::vector<Activity>>(kRichList).has_value());
}

TEST(FirstValueDecoder, FailsOnEmptyIncompleteOrBrokenStreams) {
  struct StreamCase {
    std::string_view body;
    std::string_view error;
  };
  const StreamCase cases[] = {
      {"", "unexpected end of input"},
      {"   ", "unexpected end of input"},
      {R"({"userName":"a")", "unexpected end of input"},
      {R"({"userName":"a)", "unexpected end of input"},
      {R"({"userName":"a",})", "syntax error"},
      {R"({"userName":1})", "cannot decode number into userName"},
      {R"({"levelUpdateDate":"2024-01-02T03:04:05Z"} ok)", "invalid date-time text"},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.body);
    FirstValueDecoder<UserProfile> by_byte;
    FeedByteByByte(by_byte, c.body);
    const auto got = by_byte.Finish();
    EXPECT_THAT(got, ErrorTextIs(HasSubstr(c.error)));
  }
}

TEST(FirstValueDecoder, NullAndTrailingTextAfterAProfile) {
  FirstValueDecoder<UserProfile> decoder;
  EXPECT_FALSE(decoder.Write(R"({"userName":"u"}{"userName":"v"})"));
  const auto got = decoder.Finish();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->UserName, "u");

  FirstValueDecoder<std::vector<Activity>> null_list;
  FeedByteByByte(null_list, "null,");
  const auto empty = null_list.Finish();
  ASSERT_THAT(empty, IsOk());
  EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace velto::platform::json
