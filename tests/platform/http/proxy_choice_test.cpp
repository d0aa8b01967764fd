// The proxy a trace names for an address: libcurl's choice from the run's proxy variables.
#include "platform/http/proxy_choice.h"

#include <gtest/gtest.h>

#include <string>
namespace velto::platform::http {
namespace {

TEST(NoProxyMatchesTest, MatchesNamesAndTheirSubdomainsOnly) {
  const struct {
    const char* no_proxy;
    const char* host;
    bool matches;
  } cases[] = {
      {"localhost", "sso.localhost", true},          {"localhost", "localhost", true},
      {".example.com", "api.example.com", true},     {"example.com", "evilexample.com", false},
      {"a.com, example.com", "x.EXAMPLE.com", true}, {"*", "anything", true},
      {"other.org", "example.com", false},           {"", "example.com", false},
      {"example.com", "example.com.", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NoProxyMatches(c.no_proxy, c.host), c.matches) << c.no_proxy << " / " << c.host;
  }
}

TEST(ProxyForTest, TakesTheVariablesInLibcurlsOrder) {
  const struct {
    decltype(NetworkSettings::proxy_variables) env;
    const char* url;
    std::string proxy;
  } cases[] = {
      {{{"https_proxy", "http://a:1"}, {"HTTPS_PROXY", "http://b:1"}}, "https://x/", "http://a:1"},
      {{{"HTTPS_PROXY", "http://b:1"}, {"all_proxy", "http://c:1"}}, "https://x/", "http://b:1"},
      {{{"all_proxy", "http://c:1"}, {"ALL_PROXY", "http://d:1"}}, "https://x/", "http://c:1"},
      {{{"https_proxy", "http://a:1"}, {"no_proxy", "x"}}, "https://sub.x/", ""},
      {{{"https_proxy", "http://a:1"}, {"NO_PROXY", "y"}}, "https://x/", "http://a:1"},
      {{{"http_proxy", "http://e:1"}}, "https://x/", ""},
      {{}, "https://x/", ""},
  };
  for (const auto& c : cases) {
    NetworkSettings network;
    network.proxy_variables = c.env;
    EXPECT_EQ(ProxyFor(c.url, network), c.proxy) << c.url;
  }
}

}  // namespace
}  // namespace velto::platform::http
