// The proxy a trace names for an address: libcurl's choice from the environment.
#include "platform/http/proxy_choice.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"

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
    std::vector<std::pair<const char*, const char*>> env;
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
  const char* names[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                         "http_proxy",  "no_proxy",    "NO_PROXY"};
  for (const auto& c : cases) {
    std::vector<std::unique_ptr<test_support::ScopedEnv>> env;
    for (const char* name : names) {
      const char* value = nullptr;
      for (const auto& [set, to] : c.env) value = std::string(set) == name ? to : value;
      env.push_back(std::make_unique<test_support::ScopedEnv>(
          name, value != nullptr ? std::optional<std::string>(value) : std::nullopt));
    }
    EXPECT_EQ(ProxyFor(c.url), c.proxy) << c.url;
  }
}

}  // namespace
}  // namespace velto::platform::http
