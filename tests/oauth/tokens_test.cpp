// The two token requests against the sandbox, which verifies every signature it receives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "oauth/oauth1_request.h"
#include "oauth/oauth2_exchange.h"
#include "sandbox/sandbox.h"
#include "tests/support/form_escape.h"
#include "tests/support/signin_fixture.h"
#include "tests/support/status_matchers.h"

namespace velto::oauth {
namespace {

using sandbox::Reply;
using test_support::ErrorTextIs;
using test_support::IsOk;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kPreauthorized = "/oauth-service/oauth/preauthorized";
constexpr const char* kExchange = "/oauth-service/oauth/exchange/user/2.0";

class TokensTest : public test_support::SignInTest {};

TEST_F(TokensTest, ATicketBecomesAnOAuth1TokenAndThatAnOAuth2Token) {
  for (const std::string& mfa : {std::string(), std::string("mfa 1/+x")}) {
    sandbox().SetOAuth({.mfa_token = mfa, .semicolons = !mfa.empty()});
    auto oauth1 = GetOAuth1Token(sandbox().Domain(), ObtainTicket(), consumer(), Tokens());
    ASSERT_TRUE(oauth1) << oauth1.error()->Error() << " / " << sandbox().Failures().size();
    const auto issued = sandbox().IssuedOAuth1Tokens().back();
    EXPECT_EQ(oauth1->OAuthToken, issued.token);
    EXPECT_EQ(oauth1->OAuthTokenSecret, issued.secret);
    EXPECT_EQ(oauth1->MFAToken, mfa);
    EXPECT_EQ(oauth1->Domain, sandbox().Domain());

    const auto before = std::chrono::system_clock::now();
    auto oauth2 = ExchangeToken(*oauth1, consumer(), Tokens());
    ASSERT_THAT(oauth2, IsOk());
    EXPECT_EQ(oauth2->AccessToken, sandbox().IssuedAccessTokens().back());
    EXPECT_EQ(oauth2->TokenType, "Bearer");
    EXPECT_EQ(oauth2->ExpiresIn, 3600);
    EXPECT_GE(oauth2->ExpiresAt, before + std::chrono::seconds(3600));
    EXPECT_LE(oauth2->ExpiresAt, std::chrono::system_clock::now() + std::chrono::seconds(3600));

    const auto posted = sandbox().RequestsTo("connectapi", kExchange).back();
    EXPECT_EQ(posted.body, mfa.empty() ? "" : "mfa_token=mfa+1%2F%2Bx");
    EXPECT_EQ(posted.Header("Content-Type"),
              std::optional<std::string>("application/x-www-form-urlencoded"));
    EXPECT_TRUE(sandbox().Failures().empty());
  }
}

TEST_F(TokensTest, ThePreauthorizedRequestCarriesItsQueryInOrderAndAHeaderWithoutToken) {
  const std::string ticket = ObtainTicket();
  ASSERT_TRUE(GetOAuth1Token(sandbox().Domain(), ticket, consumer(), Tokens()));
  const auto sent = sandbox().RequestsTo("connectapi", kPreauthorized).back();
  EXPECT_EQ(sent.query, "ticket=" + ticket + "&login-url=" +
                            test_support::FormEscape(sandbox().URL("sso", "/sso/embed")) +
                            "&accepts-mfa-tokens=true");
  const auto header = sent.Header("Authorization").value_or("");
  EXPECT_THAT(header, StartsWith("OAuth oauth_consumer_key=\""));
  EXPECT_THAT(header, ::testing::Not(HasSubstr("oauth_token=")));
  EXPECT_EQ(sent.Header("User-Agent"),
            std::optional<std::string>("com.garmin.android.apps.connectmobile"));
}

TEST_F(TokensTest, OAuth1FailuresHaveTheirOwnMessages) {
  const struct {
    int status;
    const char* body;
    const char* text;
  } cases[] = {
      {201, "made", "OAuth1 request failed with status 201: made"},
      {500, "", "OAuth1 request failed with status 500: "},
      {200, "oauth_token=t&oauth_token_secret=s&x=%zz",
       "failed to parse OAuth1 response: invalid URL escape \"%zz\""},
      {200, "oauth_token=t", "missing oauth_token or oauth_token_secret in response"},
      {200, "oauth_token=t&oauth_token_secret=",
       "missing oauth_token or oauth_token_secret in response"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    sandbox().Script("connectapi", kPreauthorized, Reply{c.status, c.body, {}}, 1);
    auto token = GetOAuth1Token(sandbox().Domain(), "ST-1", consumer(), Tokens());
    EXPECT_THAT(token, ErrorTextIs(c.text));
  }
  sandbox().Script("connectapi", kPreauthorized,
                   Reply{200, "oauth_token=first;oauth_token=second;oauth_token_secret=s", {}}, 1);
  auto first = GetOAuth1Token(sandbox().Domain(), "ST-1", consumer(), Tokens());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->OAuthToken, "first");
}

TEST_F(TokensTest, TheSandboxRefusesATicketItDidNotIssue) {
  auto token = GetOAuth1Token(sandbox().Domain(), "ST-forged", consumer(), Tokens());
  EXPECT_THAT(token, ErrorTextIs(StartsWith("OAuth1 request failed with status 401: ")));
}

TEST_F(TokensTest, TransportAndAddressFailuresComeUnchanged) {
  auto unreachable = GetOAuth1Token("localhost:1", "ST-1", consumer(), Tokens());
  EXPECT_THAT(unreachable,
              ErrorTextIs(StartsWith(
                  "GET \"https://connectapi.localhost:1/oauth-service/oauth/preauthorized\": ")));
  auto bad_ticket = GetOAuth1Token(sandbox().Domain(), "ST 1\r\nX: y", consumer(), Tokens());
  EXPECT_THAT(bad_ticket, ErrorTextIs(StartsWith("parse URL: ")));
  const std::string address = "[::1]:" + std::to_string(sandbox().Port());
  const std::string refusal =
      "service domain \"" + address + "\" is an IP address; the SSO and API hosts need a host name";
  auto at_address = GetOAuth1Token(address, "ST-1", consumer(), Tokens());
  EXPECT_THAT(at_address, ErrorTextIs(refusal));
  auto exchanged_at_address =
      ExchangeToken(types::OAuth1Token{"t", "s", "", address}, consumer(), Tokens());
  EXPECT_THAT(exchanged_at_address, ErrorTextIs(refusal));
  EXPECT_TRUE(sandbox().RequestsTo("connectapi", kPreauthorized).empty());
}

TEST_F(TokensTest, ExchangeFailuresHaveTheirOwnMessages) {
  const types::OAuth1Token forged{"t", "s", "", sandbox().Domain()};
  auto refused = ExchangeToken(forged, consumer(), Tokens());
  EXPECT_THAT(refused, ErrorTextIs(StartsWith("OAuth2 exchange failed with status 401: ")));

  const struct {
    const char* body;
    bool ok;
  } bodies[] = {
      {R"({"access_token":"a","token_type":"Bearer","expires_in":0})", true},
      {R"({"access_token":"a"} {"more":1})", false},
      {R"({"expires_in":"3600"})", false},
      {R"({"expires_in":3600.5})", false},
      {"", false},
  };
  for (const auto& b : bodies) {
    sandbox().Script("connectapi", kExchange, Reply{200, b.body, {}}, 1);
    auto token = ExchangeToken(forged, consumer(), Tokens());
    ASSERT_EQ(token.has_value(), b.ok) << b.body;
    if (b.ok) {
      EXPECT_EQ(token->ExpiresAt, platform::json::TimePoint{});  // expires_in 0: not set
    } else {
      EXPECT_THAT(token, ErrorTextIs(StartsWith("failed to decode OAuth2 token: "))) << b.body;
    }
  }
}

// ExpiresAt is now plus expires_in, for lifetimes beyond the year 2262 too, and holds at the
// latest point a time point can carry rather than overflowing.
TEST_F(TokensTest, ExpiresAtIsNowPlusTheLifetimeAndHeldAtTheLatestPoint) {
  using std::chrono::seconds;
  const types::OAuth1Token forged{"t", "s", "", sandbox().Domain()};
  constexpr std::int64_t kTenThousandYears = 315'569'520'000;
  const auto exchange = [&](std::int64_t expires_in) {
    sandbox().Script("connectapi", kExchange,
                     Reply{200, R"({"expires_in":)" + std::to_string(expires_in) + "}", {}}, 1);
    return ExchangeToken(forged, consumer(), Tokens());
  };
  const auto before = std::chrono::floor<seconds>(std::chrono::system_clock::now());
  auto far = exchange(kTenThousandYears);
  const auto after = std::chrono::floor<seconds>(std::chrono::system_clock::now());
  ASSERT_THAT(far, IsOk());
  EXPECT_GE(far->ExpiresAt.Seconds(), before + seconds(kTenThousandYears));
  EXPECT_LE(far->ExpiresAt.Seconds(), after + seconds(kTenThousandYears));

  auto longest = exchange(INT64_MAX);
  ASSERT_THAT(longest, IsOk());
  EXPECT_EQ(longest->ExpiresAt, platform::json::TimePoint::Max());
}

}  // namespace
}  // namespace velto::oauth
