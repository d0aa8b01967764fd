// The redaction rules, by field name and by value: each table row is a place where a
// credential would otherwise stand in the trace.
#include "trace/redaction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto::trace {
namespace {

using ::testing::UnorderedElementsAre;

TEST(EncodedFormsTest, GivesEveryFormAValueTakesInAFormAPageOrJson) {
  EXPECT_THAT(EncodedForms("pa ss+word&1\""),
              UnorderedElementsAre("pa ss+word&1\"", "pa+ss%2Bword%261%22", "pa+ss%2bword%261%22",
                                   "pa%20ss%2Bword%261%22", "pa%20ss%2bword%261%22",
                                   "pa ss+word&amp;1&quot;", "pa ss+word&1\\\""));
  EXPECT_THAT(EncodedForms("plain-token_1"), UnorderedElementsAre("plain-token_1"));
  EXPECT_TRUE(EncodedForms("").empty());
}

TEST(SecretsTest, HidesEachFormOfEverySecretWhereverItStands) {
  Secrets secrets;
  secrets.Add("athlete@example.com");
  secrets.Add("pa ss+word&1");
  secrets.Add("");  // nothing to hide, and nothing hidden by it
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"user athlete@example.com here", "user <hidden> here"},
      {"username=athlete%40example.com&password=pa+ss%2Bword%261",
       "username=<hidden>&password=<hidden>"},
      {"?p=pa%20ss%2bword%261#", "?p=<hidden>#"},
      {R"(value="pa ss+word&amp;1")", R"(value="<hidden>")"},
      {"twice athlete@example.comathlete@example.com", "twice <hidden><hidden>"},
      {"nothing secret", "nothing secret"},
  };
  for (const auto& c : cases) EXPECT_EQ(secrets.Scrub(c.text), c.shown) << c.text;
}

TEST(SecretsTest, HidesALongerSecretWholeBeforeAShorterOneInsideIt) {
  Secrets secrets;
  secrets.Add("abc");
  secrets.Add("xxabcxx");
  EXPECT_EQ(secrets.Scrub("1 xxabcxx 2 abc"), "1 <hidden> 2 <hidden>");
}

TEST(RedactPairsTest, HidesTheValuesOfTheSignInAndOAuthFields) {
  const Secrets none;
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
  for (const auto& c : cases) EXPECT_EQ(RedactPairs(c.pairs, none), c.shown) << c.pairs;
}

TEST(RedactPairsTest, ScrubsKnownSecretsFromTheOtherFields) {
  Secrets secrets;
  secrets.Add("ST-123");
  EXPECT_EQ(RedactPairs("next=https%3A%2F%2Fx%2F%3Fticket%3DST-123&a=1", secrets),
            "next=https%3A%2F%2Fx%2F%3Fticket%3D<hidden>&a=1");
}

TEST(RedactURLTest, HidesUserInfoAndSecretParameters) {
  const Secrets none;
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
  };
  for (const auto& c : cases) EXPECT_EQ(RedactURL(c.url, none), c.shown) << c.url;
}

TEST(HideUserInfoTest, HidesAProxysUserInfoWithOrWithoutAScheme) {
  const struct {
    std::string address;
    std::string shown;
  } cases[] = {
      {"http://velto:pr0xy@127.0.0.1:3128", "http://<hidden>@127.0.0.1:3128"},
      {"velto:p@ss@127.0.0.1:3128", "<hidden>@127.0.0.1:3128"},
      {"https://127.0.0.1:3128", "https://127.0.0.1:3128"},
      {"http://127.0.0.1:3128/a@b", "http://127.0.0.1:3128/a@b"},
  };
  for (const auto& c : cases) EXPECT_EQ(HideUserInfo(c.address), c.shown) << c.address;
}

TEST(RedactHeaderTest, KeepsTheSchemeWordCookieNamesAndAttributes) {
  Secrets secrets;
  secrets.Add("athlete@example.com");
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
      {"X-Echo", "for athlete@example.com", "for <hidden>"},
      {"content-type", "text/html", "text/html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RedactHeader(c.name, c.value, secrets), c.shown) << c.name << ": " << c.value;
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
