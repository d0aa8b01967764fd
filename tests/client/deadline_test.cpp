// Silent servers at every step of a run, in process: each exchange of every HTTP client is cut
// off at its deadline, here capped so that a test need not wait the full 30 seconds, and the
// failure names the step and the request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>

#include "client/service_client.h"
#include "platform/http/default_client.h"
#include "sandbox/sandbox.h"
#include "tests/support/scoped_env.h"
#include "tests/support/signin_fixture.h"
#include "utils/consumer_credentials.h"

namespace velto::client {
namespace {

using sandbox::Fault;
using sandbox::Reply;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kCap{400};
// Far below the 30-second bound, well above the cap.
constexpr std::chrono::seconds kPromptly{5};

constexpr const char* kActivities = "/activitylist-service/activities/search/activities";
constexpr const char* kProfile = "/userprofile-service/socialProfile";

// The text with the variable count of milliseconds in curl's time-out message replaced by N.
std::string Normalised(const std::string& text) {
  static const std::regex millis(R"(after \d+ milliseconds)");
  return std::regex_replace(text, millis, "after N milliseconds");
}

class DeadlineTest : public test_support::SignInTest {
 protected:
  // The base that caps the deadline of every exchange of every client built over it.
  platform::http::BaseSettings Capped() const {
    platform::http::BaseSettings capped = base();
    capped.deadline_cap = kCap;
    return capped;
  }
  // Signs a fresh client with capped deadlines in; the error text, or empty on success.
  std::string SignIn() {
    auto client = std::move(*NewClient(sandbox().Domain(), Capped(), consumer()));
    auto status = SignInCapturing(*client);
    return status ? std::string() : status.error()->Error();
  }
  std::string Url(const std::string& host_label, const std::string& path) {
    return sandbox().URL(host_label, path);
  }
};

TEST_F(DeadlineTest, AStepThatIsNeverAnsweredFailsTheSignInAtTheCappedDeadline) {
  const std::string timed_out = "Operation timed out after N milliseconds with 0 bytes received";
  const struct {
    const char* label;
    const char* path;
    std::string message;
  } cases[] = {
      {"sso", "/sso/embed",
       "authentication error: SSO login failed: failed to initialize SSO: GET \"" +
           Url("sso", "/sso/embed") + "\": " + timed_out},
      {"sso", "/sso/signin",
       "authentication error: SSO login failed: failed to get signin page: GET \"" +
           Url("sso", "/sso/signin") + "\": " + timed_out},
      {"connectapi", "/oauth-service/oauth/preauthorized",
       "authentication error: SSO login failed: failed to get OAuth1 token: GET \"" +
           Url("connectapi", "/oauth-service/oauth/preauthorized") + "\": " + timed_out},
      {"connectapi", "/oauth-service/oauth/exchange/user/2.0",
       "authentication error: SSO login failed: failed to exchange for OAuth2 token: POST \"" +
           Url("connectapi", "/oauth-service/oauth/exchange/user/2.0") + "\": " + timed_out},
      {"connectapi", kProfile,
       "authentication error: Failed to get user profile after login: HTTP error (0): : GET \"" +
           Url("connectapi", kProfile) + "\": " + timed_out},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    sandbox().ClearScripts();
    sandbox().Script(c.label, c.path, Reply{.fault = Fault::kNoAnswer}, 1);
    const auto start = Clock::now();
    EXPECT_EQ(Normalised(SignIn()), c.message);
    EXPECT_LT(Clock::now() - start, kPromptly);
    EXPECT_GE(Clock::now() - start, kCap * 3 / 4);  // it waited for the deadline
  }
}

TEST_F(DeadlineTest, AnUnansweredPostOfTheCredentialsFailsTheSignIn) {
  // The GET of the sign-in page is served; the POST to the same address is not.
  sandbox().Script("sso", "/sso/signin",
                   Reply{.body = R"(<input name="_csrf" value="csrf-token-1">)"}, 1);
  sandbox().Script("sso", "/sso/signin", Reply{.fault = Fault::kNoAnswer}, 1);
  const auto start = Clock::now();
  EXPECT_EQ(Normalised(SignIn()),
            "authentication error: SSO login failed: failed to submit login: POST \"" +
                Url("sso", "/sso/signin") +
                "\": Operation timed out after N milliseconds with 0 bytes received");
  EXPECT_LT(Clock::now() - start, kPromptly);
}

TEST_F(DeadlineTest, AServerThatAcceptsAndNeverHandshakesFailsTheActivityRequest) {
  auto client = std::move(*NewClient(sandbox().Domain(), Capped(), consumer()));
  client->AuthToken = sandbox().AcceptToken("held-token");
  sandbox().HoldNewConnections(true);
  const auto start = Clock::now();
  auto activities = client->GetActivities(5);
  EXPECT_LT(Clock::now() - start, kPromptly);
  ASSERT_FALSE(activities);
  EXPECT_THAT(
      Normalised(activities.error()->Error()),
      ::testing::StartsWith("HTTP error (0): : GET \"" + Url("connectapi", kActivities) + "\": "));
  // libcurl names a deadline met inside the handshake either way, by where it stood.
  EXPECT_THAT(activities.error()->Error(),
              ::testing::AnyOf(::testing::HasSubstr("timed out"),
                               ::testing::HasSubstr("SSL connection timeout")));
  EXPECT_TRUE(sandbox().Requests().empty());
}

TEST_F(DeadlineTest, AnUnansweredConsumerDocumentGivesTheFallbackAtTheDeadline) {
  sandbox().Script("", "/oauth_consumer.json", Reply{.fault = Fault::kNoAnswer});
  const types::OAuthConsumer fallback{"fallback-key", "fallback-secret"};
  platform::http::Client capped(platform::http::DefaultClientSettings(Capped()));
  const auto start = Clock::now();
  EXPECT_EQ(utils::detail::FetchOAuthConsumer(sandbox().ConsumerURL(), fallback, capped), fallback);
  EXPECT_LT(Clock::now() - start, kPromptly);
  EXPECT_EQ(sandbox().RequestsTo("", "/oauth_consumer.json").size(), 1u);
}

// The consumer credentials are settled once per process, so this runs in a process of its own
// (gtest's threadsafe death-test style starts the test binary anew): the first sign-in of that
// process meets the silent document and signs in with the fallback credentials, which the
// fixture sets to the sandbox's.
TEST_F(DeadlineTest, ASignInWhoseConsumerDocumentIsNeverAnsweredUsesTheFallback) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run = [this] {
    sandbox().Script("", "/oauth_consumer.json", Reply{.fault = Fault::kNoAnswer});
    const auto start = Clock::now();
    const std::string error = SignIn();
    const bool prompt = Clock::now() - start < kPromptly;
    const bool asked = sandbox().RequestsTo("", "/oauth_consumer.json").size() == 1;
    const bool signed_in = error.empty() && sandbox().IssuedAccessTokens().size() == 1;
    (void)std::fprintf(stderr, "error=[%s] prompt=%d asked=%d\n", error.c_str(), prompt, asked);
    (void)std::fflush(stderr);
    _exit(signed_in && prompt && asked ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "error=\\[\\] prompt=1 asked=1");
}

}  // namespace
}  // namespace velto::client
