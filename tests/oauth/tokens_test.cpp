// The two token requests against the sandbox, which verifies every signature it receives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "oauth/exchange.h"
#include "oauth/oauth1_token.h"
#include "sandbox/sandbox.h"
#include "tests/support/form_escape.h"
#include "tests/support/signin_fixture.h"

namespace velto::oauth {
namespace {

using sandbox::Reply;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kPreauthorized = "/oauth-service/oauth/preauthorized";
constexpr const char* kExchange = "/oauth-service/oauth/exchange/user/2.0";

class TokensTest : public test_support::SignInTest {};

TEST_F(TokensTest, ATicketBecomesAnOAuth1TokenAndThatAnOAuth2Token) {
  for (const std::string& mfa : {std::string(), std::string("mfa 1/+x")}) {
    sandbox().SetOAuth({.mfa_token = mfa, .semicolons = !mfa.empty()});
    auto oauth1 = GetOAuth1Token(sandbox().Domain(), ObtainTicket());
    ASSERT_TRUE(oauth1) << oauth1.error()->Error() << " / " << sandbox().Failures().size();
    const auto issued = sandbox().IssuedOAuth1Tokens().back();
    EXPECT_EQ((*oauth1)->OAuthToken, issued.token);
    EXPECT_EQ((*oauth1)->OAuthTokenSecret, issued.secret);
    EXPECT_EQ((*oauth1)->MFAToken, mfa);
    EXPECT_EQ((*oauth1)->Domain, sandbox().Domain());

    const auto before = std::chrono::system_clock::now();
    auto oauth2 = ExchangeToken(**oauth1);
    ASSERT_TRUE(oauth2) << oauth2.error()->Error();
    EXPECT_EQ((*oauth2)->AccessToken, sandbox().IssuedAccessTokens().back());
    EXPECT_EQ((*oauth2)->TokenType, "Bearer");
    EXPECT_EQ((*oauth2)->ExpiresIn, 3600);
    EXPECT_GE((*oauth2)->ExpiresAt, before + std::chrono::seconds(3600));
    EXPECT_LE((*oauth2)->ExpiresAt, std::chrono::system_clock::now() + std::chrono::seconds(3600));

    const auto posted = sandbox().RequestsTo("connectapi", kExchange).back();
    EXPECT_EQ(posted.body, mfa.empty() ? "" : "mfa_token=mfa+1%2F%2Bx");
    EXPECT_EQ(posted.Header("Content-Type"),
              std::optional<std::string>("application/x-www-form-urlencoded"));
    EXPECT_TRUE(sandbox().Failures().empty());
  }
}

TEST_F(TokensTest, ThePreauthorizedRequestCarriesItsQueryInOrderAndAHeaderWithoutToken) {
  const std::string ticket = ObtainTicket();
  ASSERT_TRUE(GetOAuth1Token(sandbox().Domain(), ticket));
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
    sandbox().Script("connectapi", kPreauthorized, Reply{c.status, c.body, {}}, 1);
    auto token = GetOAuth1Token(sandbox().Domain(), "ST-1");
    ASSERT_FALSE(token) << c.body;
    EXPECT_EQ(token.error()->Error(), c.text);
  }
  sandbox().Script("connectapi", kPreauthorized,
                   Reply{200, "oauth_token=first;oauth_token=second;oauth_token_secret=s", {}}, 1);
  auto first = GetOAuth1Token(sandbox().Domain(), "ST-1");
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)->OAuthToken, "first");
}

TEST_F(TokensTest, TheSandboxRefusesATicketItDidNotIssue) {
  auto token = GetOAuth1Token(sandbox().Domain(), "ST-forged");
  ASSERT_FALSE(token);
  EXPECT_THAT(token.error()->Error(), StartsWith("OAuth1 request failed with status 401: "));
}

TEST_F(TokensTest, TransportAndAddressFailuresComeUnchanged) {
  auto unreachable = GetOAuth1Token("localhost:1", "ST-1");
  ASSERT_FALSE(unreachable);
  EXPECT_THAT(
      unreachable.error()->Error(),
      StartsWith("GET \"https://connectapi.localhost:1/oauth-service/oauth/preauthorized\": "));
  auto bad_ticket = GetOAuth1Token(sandbox().Domain(), "ST 1\r\nX: y");
  ASSERT_FALSE(bad_ticket);
  EXPECT_THAT(bad_ticket.error()->Error(), StartsWith("parse URL: "));
  EXPECT_TRUE(sandbox().RequestsTo("connectapi", kPreauthorized).empty());
}

TEST_F(TokensTest, ExchangeFailuresHaveTheirOwnMessages) {
  const types::OAuth1Token forged{"t", "s", "", sandbox().Domain()};
  auto refused = ExchangeToken(forged);
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error()->Error(), StartsWith("OAuth2 exchange failed with status 401: "));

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
    auto token = ExchangeToken(forged);
    ASSERT_EQ(token.has_value(), b.ok) << b.body;
    if (b.ok) {
      EXPECT_EQ((*token)->ExpiresAt.time_since_epoch().count(), 0);  // expires_in 0: not set
    } else {
      EXPECT_THAT(token.error()->Error(), StartsWith("failed to decode OAuth2 token: ")) << b.body;
    }
  }
}

}  // namespace
}  // namespace velto::oauth
