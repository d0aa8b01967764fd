// The field rules: each table row is a place where a credential would otherwise stand in the
// trace.
#include "trace/redaction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto::trace {
namespace {

TEST(RedactPairsTest, HidesTheValuesOfTheSignInAndOAuthFields) {
  const struct {
    std::string pairs;
    std::string shown;
  } cases[] = {
      {"_csrf=abc&embed=true&password=x&username=a%40b.c",
       "_csrf=<hidden>&embed=true&password=<hidden>&username=<hidden>"},
      {"ticket=ST-1&login-url=https%3A%2F%2Fsso&accepts-mfa-tokens=true",
       "ticket=<hidden>&login-url=https%3A%2F%2Fsso&accepts-mfa-tokens=true"},
      {"oauth_token=t&oauth_token_secret=s&mfa_token=m",
       "oauth_token=<hidden>&oauth_token_secret=<hidden>&mfa_token=<hidden>"},
      {"access_token=a&refresh_token=r&Ticket=t&%5Fcsrf=c",
       "access_token=<hidden>&refresh_token=<hidden>&Ticket=<hidden>&%5Fcsrf=<hidden>"},
      {"limit=5&start=0", "limit=5&start=0"},
      {"ticket", "ticket"},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactPairs(c.pairs), c.shown) << c.pairs;
}

TEST(RedactURLTest, HidesUserInfoAsTheParserFindsItAndSecretParameters) {
  const struct {
    std::string url;
    std::string shown;
  } cases[] = {
      {"https://sso.example.com/sso/embed?ticket=ST-1",
       "https://sso.example.com/sso/embed?ticket=<hidden>"},
      {"https://user:pw@host:8443/p?x=1#ticket=f", "https://<hidden>@host:8443/p?x=1#ticket=f"},
      {"/oauth-service/oauth/preauthorized?ticket=ST-1&accepts-mfa-tokens=true",
       "/oauth-service/oauth/preauthorized?ticket=<hidden>&accepts-mfa-tokens=true"},
      {"/sso/embed", "/sso/embed"},
      {"sso.example.com:443", "sso.example.com:443"},
      // An "@" in a query or path is no user-info; one that does not parse loses it all.
      {"https://host/p?next=a@b", "https://host/p?next=a@b"},
      {"https://host/a@b", "https://host/a@b"},
      {"https://u:p/w@host/", "https://<hidden>@host/"},
      {"https://u:p@[bad/x", "https://<hidden>@[bad/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactURL(c.url), c.shown) << c.url;
}

TEST(RedactHeaderTest, KeepsTheSchemeWordCookieNamesAndAttributes) {
  const struct {
    std::string name;
    std::string value;
    std::string shown;
  } cases[] = {
      {"Authorization", R"(OAuth oauth_consumer_key="k", oauth_signature="s%3D")",
       "OAuth <hidden>"},
      {"authorization", "Bearer eyJ.abc", "Bearer <hidden>"},
      {"Proxy-Authorization", "Basic dmVsdG86cHc=", "Basic <hidden>"},
      {"Authorization", "token-without-scheme", "<hidden>"},
      {"Cookie", "SESSION=abc; __cf=def", "SESSION=<hidden>; __cf=<hidden>"},
      {"cookie", "bare", "<hidden>"},
      {"set-cookie", "SESSION=abc; Path=/; Secure; HttpOnly",
       "SESSION=<hidden>; Path=/; Secure; HttpOnly"},
      {"Set-Cookie", "novalue", "<hidden>"},
      {"Location", "https://sso.example.com/sso/embed?ticket=ST-9",
       "https://sso.example.com/sso/embed?ticket=<hidden>"},
      {"referer", "https://u:p@sso.example.com/a?_csrf=x",
       "https://<hidden>@sso.example.com/a?_csrf=<hidden>"},
      {"content-type", "text/html", "text/html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RedactHeader(c.name, c.value), c.shown) << c.name << ": " << c.value;
  }
}

TEST(CookieValuesTest, GivesTheValuesOfCookieAndSetCookieOnly) {
  EXPECT_EQ(CookieValues("Cookie", "a=1; b=two=2"), (std::vector<std::string>{"1", "two=2"}));
  EXPECT_EQ(CookieValues("set-cookie", "SESSION=abc; Path=/x=y"),
            (std::vector<std::string>{"abc"}));
  EXPECT_TRUE(CookieValues("Content-Type", "a=b").empty());
}

}  // namespace
}  // namespace velto::trace
