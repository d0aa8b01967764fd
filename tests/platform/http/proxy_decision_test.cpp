// The proxy decision against the machine's curl: one table of environments, each run through
// DecideProxy and through `env -i ... curl -q` towards a port where nothing listens, with two
// stand-in proxies that answer 403. The proxy whose connection count rises is the one curl
// took; neither, and curl went direct. Every row must agree with the table and so with curl.
// The rows are libcurl 7.88's (the library velto runs on): a later curl compares IPv6 entries
// as addresses and would disagree on those rows.
#include "platform/http/proxy_decision.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/connect_proxy.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace velto::platform::http {
namespace {

using test_support::ConnectProxy;

enum class Route { kDirect, kA, kB };

const char* RouteName(Route route) {
  switch (route) {
    case Route::kDirect:
      return "direct";
    case Route::kA:
      return "proxy A";
    case Route::kB:
      return "proxy B";
  }
  return "?";
}

struct Row {
  std::vector<std::pair<std::string, std::string>> env;  // "{A}", "{B}": the proxies' addresses
  std::string host;                                      // of the request, as in its URL
  Route route;
  const char* scheme = "https";
};

const Row kRows[] = {
    {{}, "example.test", Route::kDirect},
    {{{"https_proxy", "{A}"}}, "example.test", Route::kA},
    {{{"https_proxy", "{A}"}, {"HTTPS_PROXY", "{B}"}}, "example.test", Route::kA},
    {{{"https_proxy", ""}, {"HTTPS_PROXY", "{B}"}}, "example.test", Route::kB},  // empty: unset
    {{{"HTTPS_PROXY", "{B}"}, {"all_proxy", "{A}"}}, "example.test", Route::kB},
    {{{"all_proxy", ""}, {"ALL_PROXY", "{B}"}}, "example.test", Route::kB},
    {{{"https_proxy", ""}, {"all_proxy", "{A}"}}, "example.test", Route::kA},
    {{{"http_proxy", "{A}"}}, "example.test", Route::kDirect},
    {{{"http_proxy", "{A}"}}, "example.test", Route::kA, "http"},
    {{{"HTTP_PROXY", "{A}"}}, "example.test", Route::kDirect, "http"},  // never read
    {{{"HTTP_PROXY", "{A}"}, {"all_proxy", "{B}"}}, "example.test", Route::kB, "http"},
    {{{"https_proxy", "{A}"}, {"no_proxy", "example.test"}}, "sso.example.test", Route::kDirect},
    {{{"https_proxy", "{A}"}, {"no_proxy", "example.test"}}, "notexample.test", Route::kA},
    {{{"https_proxy", "{A}"}, {"no_proxy", ".example.test"}}, "example.test", Route::kDirect},
    {{{"https_proxy", "{A}"}, {"no_proxy", "EXAMPLE.test"}}, "Sso.Example.TEST", Route::kDirect},
    {{{"https_proxy", "{A}"}, {"no_proxy", "example.test."}}, "example.test", Route::kDirect},
    {{{"https_proxy", "{A}"}, {"no_proxy", "example.test"}}, "example.test.", Route::kDirect},
    {{{"https_proxy", "{A}"}, {"no_proxy", "example.test:443"}}, "example.test", Route::kA},
    {{{"https_proxy", "{A}"}, {"no_proxy", ""}, {"NO_PROXY", "example.test"}},
     "example.test",
     Route::kDirect},
    {{{"https_proxy", "{A}"}, {"no_proxy", "other.test"}, {"NO_PROXY", "example.test"}},
     "example.test",
     Route::kA},
    {{{"https_proxy", "{A}"}, {"no_proxy", "other.test\texample.test"}},
     "example.test",
     Route::kDirect},
    {{{"https_proxy", "{A}"}, {"no_proxy", "other.test example.test"}},
     "example.test",
     Route::kDirect},
    {{{"https_proxy", "{A}"}, {"no_proxy", ",, other.test ,example.test,"}},
     "example.test",
     Route::kDirect},
    {{{"https_proxy", "{A}"}, {"no_proxy", "*"}}, "example.test", Route::kDirect},
    {{{"https_proxy", "{A}"}, {"no_proxy", " *"}}, "example.test", Route::kA},
    {{{"https_proxy", "{A}"}, {"no_proxy", "foo,*"}}, "example.test", Route::kA},
    {{{"https_proxy", "{A}"}, {"no_proxy", "127.0.0.1"}}, "127.0.0.1", Route::kDirect},
    {{{"https_proxy", "{A}"}, {"no_proxy", "127.0.0.0/8"}}, "127.0.0.1", Route::kDirect},
    {{{"https_proxy", "{A}"}, {"no_proxy", "127.0.0.2/31"}}, "127.0.0.1", Route::kA},
    {{{"https_proxy", "{A}"}, {"no_proxy", "0.0.0.0/0"}}, "127.0.0.1", Route::kA},
    {{{"https_proxy", "{A}"}, {"no_proxy", "0.0.1"}}, "127.0.0.1", Route::kA},
    {{{"https_proxy", "{A}"}, {"no_proxy", "127.0.0.1:443"}}, "127.0.0.1", Route::kA},
    {{{"https_proxy", "{A}"}, {"no_proxy", "::1"}}, "[::1]", Route::kDirect},
    {{{"https_proxy", "{A}"}, {"no_proxy", "[::1]"}}, "[::1]", Route::kA},
    {{{"https_proxy", "{A}"}, {"no_proxy", "::1/128"}}, "[::1]", Route::kA},
    {{{"https_proxy", "{A}"}, {"no_proxy", "::/0"}}, "[::1]", Route::kA},
};

std::string Filled(std::string text, const std::string& a, const std::string& b) {
  for (const auto& [mark, value] : {std::pair{"{A}", a}, std::pair{"{B}", b}}) {
    if (const std::size_t at = text.find(mark); at != std::string::npos) {
      text.replace(at, 3, value);
    }
  }
  return text;
}

class ProxyDecisionTest : public ::testing::Test {
 protected:
  ConnectProxy a_{ConnectProxy::Mode::kRefuse};
  ConnectProxy b_{ConnectProxy::Mode::kRefuse};
  ConnectProxy nowhere_{ConnectProxy::Mode::kClosed};  // a port where nothing listens
  test_support::TempDir dir_;

  std::string Url(const Row& row) const {
    return std::string(row.scheme) + "://" + row.host + ":" + std::to_string(nowhere_.Port()) + "/";
  }
  ProxyVariables Variables(const Row& row) const {
    ProxyVariables variables;
    for (const auto& [name, value] : row.env) variables[name] = Filled(value, a_.URL(), b_.URL());
    return variables;
  }
  Route Decided(const Row& row) const {
    const std::string proxy = DecideProxy(Variables(row), Url(row)).address;
    if (proxy.empty()) return Route::kDirect;
    return proxy == a_.URL() ? Route::kA : proxy == b_.URL() ? Route::kB : Route::kDirect;
  }
  // The route curl took, and its command line.
  std::pair<Route, std::string> CurlRoute(const std::string& env, const std::string& curl,
                                          const Row& row) const {
    std::vector<std::string> args = {"-i"};
    for (const auto& [name, value] : Variables(row)) {
      args.push_back(std::string(name).append("=").append(value));
    }
    args.insert(args.end(), {curl, "-q", "-s", "-o", "/dev/null", "--max-time", "5"});
    if (!row.host.starts_with('[') && row.host != "127.0.0.1") {
      // A direct connection goes to loopback without asking DNS; a proxied one never looks.
      args.insert(args.end(),
                  {"--resolve", row.host + ":" + std::to_string(nowhere_.Port()) + ":127.0.0.1"});
    }
    args.push_back(Url(row));
    const std::size_t before_a = a_.Connections();
    const std::size_t before_b = b_.Connections();
    const auto run = test_support::Run(env, args, dir_.path().string(), {}, 20);
    std::string command = env;
    for (const std::string& arg : args) command += " '" + arg + "'";
    const bool through_a = a_.Connections() > before_a;
    const bool through_b = b_.Connections() > before_b;
    EXPECT_FALSE(through_a && through_b) << command;
    EXPECT_EQ(run.failure, "") << command;
    return {through_a ? Route::kA : through_b ? Route::kB : Route::kDirect, command};
  }
};

TEST_F(ProxyDecisionTest, AgreesWithTheTableAndWithCurlOnEveryRow) {
  for (const Row& row : kRows) {
    std::string env_text;
    for (const auto& [name, value] : row.env)
      env_text.append(name).append("=").append(value).append(" ");
    SCOPED_TRACE(env_text + Url(row));
    EXPECT_STREQ(RouteName(Decided(row)), RouteName(row.route));
  }
  const std::string env = test_support::FindInPath("env");
  const std::string curl = test_support::FindInPath("curl");
  if (env.empty() || curl.empty()) GTEST_SKIP() << "no env or curl on PATH (install-deps test)";
  for (const Row& row : kRows) {
    const auto [route, command] = CurlRoute(env, curl, row);
    EXPECT_STREQ(RouteName(route), RouteName(row.route)) << command;
  }
}

TEST(ProxyDecisionOfAnAddressTest, IsTheVariableAsItStandsUserInfoIncludedAndNamesItsSource) {
  const ProxyVariables variables = {{"https_proxy", ""},
                                    {"HTTPS_PROXY", "http://u:p%40ss@proxy.test:3128"},
                                    {"NO_PROXY", "localhost"}};
  const auto proxied = DecideProxy(variables, "https://example.test/");
  EXPECT_EQ(proxied.address, "http://u:p%40ss@proxy.test:3128");
  EXPECT_EQ(proxied.variable, "HTTPS_PROXY");
  const auto exempt = DecideProxy(variables, "https://sso.localhost/");
  EXPECT_EQ(exempt.address, "");
  EXPECT_EQ(exempt.variable, "NO_PROXY");
  EXPECT_EQ(DecideProxy({}, "https://example.test/").variable, "");
  EXPECT_EQ(DecideProxy(variables, "not a url").address, "");
}

}  // namespace
}  // namespace velto::platform::http
