// A proxy's credentials never reach an error text: the user-info of every proxy variable's
// value is removed, whether or not the value parses.
#include "platform/http/proxy_credentials.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scoped_env.h"

namespace velto::platform::http {
namespace {

using test_support::ScopedEnv;

TEST(ProxyCredentialsTest, TheUserInfoRunsFromTheSchemeToTheLastAt) {
  const struct {
    const char* value;
    const char* shown;
  } cases[] = {
      {"http://u:s3cret@proxy:3128", "http://proxy:3128"},
      {"http://u:s3cret@[bad", "http://[bad"},
      {"http://u:s3c@ret@proxy:3128/", "http://proxy:3128/"},
      {"u:s3cret@proxy:3128", "proxy:3128"},
      {"socks5h://u@proxy", "socks5h://proxy"},
      {"http://proxy:3128", "http://proxy:3128"},
      {"http://@proxy", "http://proxy"},
      {"@", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithoutUserInfo(c.value), c.shown) << c.value;
  }
}

TEST(ProxyCredentialsTest, ATextLosesTheCredentialsOfEveryProxyVariable) {
  const ScopedEnv https("https_proxy", "http://u:s3cret@[bad");
  const ScopedEnv all("ALL_PROXY", "socks5://other:pa55@relay:1080");
  const ScopedEnv plain("http_proxy", "http://open-proxy:3128");
  EXPECT_EQ(HideProxyCredentials("Unsupported proxy syntax in 'http://u:s3cret@[bad'"),
            "Unsupported proxy syntax in 'http://[bad'");
  EXPECT_EQ(HideProxyCredentials("via socks5://other:pa55@relay:1080 and other:pa55@relay"),
            "via socks5://relay:1080 and relay");
  EXPECT_EQ(HideProxyCredentials("Could not resolve proxy: open-proxy"),
            "Could not resolve proxy: open-proxy");
}

}  // namespace
}  // namespace velto::platform::http
