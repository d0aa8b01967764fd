// A proxy's credentials never reach an error text: the user-info of every proxy variable's
// value is shown as <hidden>, whether or not the value parses.
#include "platform/http/proxy_credentials.h"

#include <gtest/gtest.h>

#include <string>

namespace velto::platform::http {
namespace {

TEST(ProxyCredentialsTest, TheUserInfoRunsFromTheSchemeToTheLastAt) {
  const struct {
    const char* value;
    const char* shown;
  } cases[] = {
      {"http://u:s3cret@proxy:3128", "http://<hidden>@proxy:3128"},
      {"http://u:s3cret@[bad", "http://<hidden>@[bad"},
      {"http://u:s3c@ret@proxy:3128/", "http://<hidden>@proxy:3128/"},
      {"http://u:s3c#ret@proxy:3128", "http://<hidden>@proxy:3128"},
      {"http://u:s3c ret@proxy:3128", "http://<hidden>@proxy:3128"},
      {"u:s3cret@proxy:3128", "<hidden>@proxy:3128"},
      {"socks5h://u@proxy", "socks5h://<hidden>@proxy"},
      {"http://proxy:3128", "http://proxy:3128"},
      {"http://@proxy", "http://<hidden>@proxy"},
      {"@", "<hidden>@"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithUserInfoHidden(c.value), c.shown) << c.value;
  }
}

TEST(ProxyCredentialsTest, ATextLosesTheCredentialsOfEveryProxyVariable) {
  NetworkSettings network;
  network.proxy_variables = {{"https_proxy", "http://u:s3cret@[bad"},
                             {"ALL_PROXY", "socks5://other:pa55@relay:1080"},
                             {"http_proxy", "http://open-proxy:3128"}};
  EXPECT_EQ(HideProxyCredentials("Unsupported proxy syntax in 'http://u:s3cret@[bad'", network),
            "Unsupported proxy syntax in 'http://<hidden>@[bad'");
  EXPECT_EQ(
      HideProxyCredentials("via socks5://other:pa55@relay:1080 and other:pa55@relay", network),
      "via socks5://<hidden>@relay:1080 and <hidden>@relay");
  EXPECT_EQ(HideProxyCredentials("Could not resolve proxy: open-proxy", network),
            "Could not resolve proxy: open-proxy");
}

TEST(ProxyCredentialsTest, AnEmptyUserInfoLeavesTheOtherAtSignsOfATextAlone) {
  NetworkSettings network;
  network.proxy_variables = {{"https_proxy", "http://@[bad"}};
  EXPECT_EQ(HideProxyCredentials("in 'http://@[bad' for a@b", network),
            "in 'http://<hidden>@[bad' for a@b");
}

}  // namespace
}  // namespace velto::platform::http
