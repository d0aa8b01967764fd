// The two API requests of the library's client against the sandbox: what is sent, and every way
// a response is judged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <velto/client.h>
#include <velto/errors.h>

#include <optional>

#include "sandbox/sandbox.h"
#include "tests/support/sandbox_fixture.h"
#include "tests/support/status_matchers.h"

namespace velto {
namespace {

using sandbox::Reply;
using test_support::ErrorTextIs;
using test_support::IsOk;
using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::StartsWith;

constexpr const char* kActivities = "/activitylist-service/activities/search/activities";
constexpr const char* kProfile = "/userprofile-service/socialProfile";

class ApiRequestsTest : public velto::test_support::SandboxTest {
 protected:
  // The base SetUp comes first because the domain, the CA file and the token are all taken from
  // the sandbox. The stored token is the whole Authorization value: the tests below see "Bearer
  // token-1" sent for it, and an empty value once it is cleared.
  void SetUp() override {
    velto::test_support::SandboxTest::SetUp();
    client_.emplace(
        std::move(*NewClient(sandbox().Domain(), {.ssl_cert_file = sandbox().CAFile()})));
    client_->AuthToken = sandbox().AcceptToken("token-1");
  }
  Client& client() { return *client_; }

 private:
  // Empty until SetUp fills it, so client() may be called only from then on.
  std::optional<Client> client_;
};

TEST_F(ApiRequestsTest, ActivitiesAskForTheLimitThenStartAndCarryTheStoredAuthorization) {
  const struct {
    std::int64_t limit;
    const char* query;
    std::size_t count;
  } cases[] = {{5, "limit=5&start=0", 5}, {0, "limit=10&start=0", 7}, {-3, "limit=10&start=0", 7}};
  // A limit of zero or less becomes 10, so 0 and -3 both ask for "limit=10&start=0" and get the 7
  // activities the sandbox has to give. The query is compared as one string, which fixes the order
  // of its parameters as well.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    // Without this, the requests of earlier rounds would be counted and the check for exactly one
    // would fail from the second round on.
    sandbox().ClearRequests();
    auto activities = client().GetActivities(c.limit);
    ASSERT_THAT(activities, IsOk());
    EXPECT_EQ(activities->size(), c.count);
    const auto sent = sandbox().RequestsTo("connectapi", kActivities);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].query, c.query);
    EXPECT_EQ(sent[0].Header("Authorization"), std::optional<std::string>("Bearer token-1"));
    EXPECT_EQ(sent[0].Header("User-Agent"),
              std::optional<std::string>("com.garmin.android.apps.connectmobile"));
  }
}

TEST_F(ApiRequestsTest, AnEmptyAuthorizationIsStillSent) {
  client().AuthToken.clear();
  auto profile = client().GetUserProfile();
  ASSERT_FALSE(profile);
  const auto sent = sandbox().RequestsTo("connectapi", kProfile);
  ASSERT_EQ(sent.size(), 1u);
  // An optional holding "" means the header was there with no value; a header left out would
  // compare unequal.
  EXPECT_EQ(sent[0].Header("Authorization"), std::optional<std::string>(""));
}

TEST_F(ApiRequestsTest, ProfileDecodesTheUserName) {
  auto profile = client().GetUserProfile();
  ASSERT_THAT(profile, IsOk());
  EXPECT_EQ(profile->UserName, "athlete42");
  EXPECT_EQ(profile->DisplayName, "Sam Athlete");
}

TEST_F(ApiRequestsTest, EveryStatusButTwoHundredIsARefusalWithItsBody) {
  const struct {
    int status;
    const char* body;
    const char* text;
  } cases[] = {{201, "made", "HTTP error (201): made"},
               {204, "", "HTTP error (204): "},
               {401, "", "HTTP error (401): "},
               {500, "{\"oops\":1}", "HTTP error (500): {\"oops\":1}"}};
  // 201 and 204 are refused like 401 and 500, although they are success codes in HTTP. The error
  // text holds only status and body, so the message that tells which request failed is read from
  // the APIError itself.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    sandbox().Script("connectapi", kActivities, Reply{c.status, c.body, {}}, 1);
    auto activities = client().GetActivities(5);
    ASSERT_THAT(activities, ErrorTextIs(c.text));
    const auto* api = As<APIError>(activities.error());
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->Message, "Activities request failed");
    EXPECT_EQ(api->StatusCode, c.status);
  }
  sandbox().Script("connectapi", kProfile, Reply{403, "no", {}}, 1);
  auto profile = client().GetUserProfile();
  ASSERT_FALSE(profile);
  const auto* api = As<APIError>(profile.error());
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->Message, "Profile request failed");
}

TEST_F(ApiRequestsTest, TwoHundredBodiesAreDecodedByTheReadingRules) {
  const struct {
    const char* body;
    bool ok;
    std::size_t count;
  } cases[] = {
      {"", false, 0},
      {"null", true, 0},
      {"[]", true, 0},
      {"[{\"activityName\":\"a\"}] trailing bytes", true, 1},
      {"{\"activityName\":\"a\"}", false, 0},
      {"[{\"activityId\":1.5}]", false, 0},
  };
  // An empty body is an error, while "null" counts as an empty list. Bytes after the first
  // complete JSON value are ignored, so the third list still yields one activity. An object in
  // place of the list, or a fractional activityId such as 1.5, fails the whole call, and as an I/O
  // error rather than an HTTP one because the status was 200.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    sandbox().Script("connectapi", kActivities, Reply{200, c.body, {}}, 1);
    auto activities = client().GetActivities(5);
    ASSERT_EQ(activities.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(activities->size(), c.count);
    } else {
      EXPECT_THAT(activities, ErrorTextIs(StartsWith("I/O error: Failed to parse activities: ")));
    }
  }
  sandbox().Script("connectapi", kProfile, Reply{200, "null", {}}, 1);
  auto profile = client().GetUserProfile();
  ASSERT_TRUE(profile);
  // A "null" profile succeeds and leaves the name empty.
  EXPECT_EQ(profile->UserName, "");
  sandbox().Script("connectapi", kProfile,
                   Reply{200, "{\"levelUpdateDate\":\"2024-01-02T03:04:05Z\"}", {}}, 1);
  profile = client().GetUserProfile();
  EXPECT_THAT(profile, ErrorTextIs(StartsWith("I/O error: Failed to parse profile: ")));
}

TEST_F(ApiRequestsTest, NineRedirectsPassAndTheTenthFailsTheTransport) {
  // The final URL repeats the query because the redirect target is requested as it stands; five
  // activities at the end show that the chain was followed through to the real answer.
  sandbox().Redirects(
      {.host_label = "connectapi",
       .path = kActivities,
       .hops = 9,
       .to_host_label = "connectapi",
       .final_url = sandbox().URL("connectapi", std::string(kActivities) + "?limit=5&start=0")});
  auto nine = client().GetActivities(5);
  ASSERT_THAT(nine, IsOk());
  EXPECT_EQ(nine->size(), 5u);

  // Drops what is left of the nine-hop setup so that it cannot mix with the ten-hop chain.
  sandbox().ClearScripts();
  sandbox().Redirects(
      {.host_label = "connectapi",
       .path = kActivities,
       .hops = 10,
       .to_host_label = "connectapi",
       .final_url = sandbox().URL("connectapi", std::string(kActivities) + "?limit=5&start=0")});
  auto ten = client().GetActivities(5);
  // The transport form: no status, no body, the refusal (itself "HTTP error (0): ") as cause.
  ASSERT_THAT(ten, ErrorTextIs(AllOf(StartsWith("HTTP error (0): : GET \"https://connectapi."),
                                     EndsWith(": HTTP error (0): "))));
  const auto* api = As<APIError>(ten.error());
  ASSERT_NE(api, nullptr);
  // This message marks a request that got no usable response; a response with a refused status
  // says "Activities request failed" instead.
  EXPECT_EQ(api->Message, "Failed to get activities");
}

TEST_F(ApiRequestsTest, ACookieSetByOneResponseTravelsOnTheNext) {
  sandbox().Script("connectapi", kProfile,
                   Reply{200, "{\"userName\":\"u\"}", {{"Set-Cookie", "api=1; Path=/"}}}, 1);
  // The order matters: the profile response must set the cookie before the activities request goes
  // out. Path=/ makes it valid for both paths, and only "api=1" travels back, without the
  // attribute.
  ASSERT_TRUE(client().GetUserProfile());
  ASSERT_TRUE(client().GetActivities(5));
  const auto sent = sandbox().RequestsTo("connectapi", kActivities);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Header("Cookie"), std::optional<std::string>("api=1"));
}

TEST_F(ApiRequestsTest, ADomainThatWouldMoveTheRequestElsewhereIsNotSent) {
  for (const char* domain :
       {"evil.example@localhost", "localhost/x", "localhost#x", "local host"}) {
    SCOPED_TRACE(domain);
    // Changed on the finished client, so the domain has to be checked when a request is built, not
    // only when the client is made.
    client().Domain = domain;
    auto activities = client().GetActivities(5);
    ASSERT_FALSE(activities);
    const auto* api = As<APIError>(activities.error());
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->Message, "Failed to create activities request");
  }
  // Checked once after the loop, which covers all four domains, since the record is not cleared in
  // between.
  EXPECT_TRUE(sandbox().Requests().empty());
}

}  // namespace
}  // namespace velto
