// The trace's opening lines for settings that differ only in origin and in what is set: where
// each value came from, what stays hidden, and the fallbacks of no_proxy and the consumer.
#include "trace/opening.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace velto::trace {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

service::RunSettings Settings() {
  service::RunSettings settings;
  settings.domain = "garmin.com";
  settings.network.ssl_cert_file = "/nowhere/ca.pem";
  return settings;
}

TEST(OpeningLinesTest, NameEachSettingsOriginAndHideWhatIsSecret) {
  const auto now = std::chrono::system_clock::from_time_t(std::time_t{86400} * 365);  // 1971-01-01
  const struct {
    const char* name;
    void (*arrange)(service::RunSettings&);
    std::vector<std::string> lines;
  } cases[] = {
      {"defaults",
       [](service::RunSettings&) {},
       {"velto 9.9 (libs)\ndate: 1971-01-01 00:00:00 UTC\n",
        "GARMIN_DOMAIN: garmin.com (built in)\n", "proxy for sso.garmin.com: none\n",
        "proxy for connectapi.garmin.com: none\n", "no_proxy: unset\n",
        "consumer credentials: key and secret built in\n", "SSLKEYLOGFILE: unset\n"}},
      {"a trust file that is not there",
       [](service::RunSettings&) {},
       {"trust: fails: SSL_CERT_FILE /nowhere/ca.pem: no such file or directory\n"}},
      {"the domain from .env, even when it is the default",
       [](service::RunSettings& s) { s.from_env_file.insert("GARMIN_DOMAIN"); },
       {"GARMIN_DOMAIN: garmin.com (.env)\n"}},
      {"another domain from the environment",
       [](service::RunSettings& s) { s.domain = "example.com"; },
       {"GARMIN_DOMAIN: example.com (environment)\n", "proxy for sso.example.com: none\n"}},
      {"an empty no_proxy falls back to NO_PROXY, which exempts the API host",
       [](service::RunSettings& s) {
         s.network.proxy_variables = {{"no_proxy", ""},
                                      {"NO_PROXY", "connectapi.garmin.com"},
                                      {"ALL_PROXY", "socks5://u:pw@10.0.0.1:1080"}};
         s.from_env_file.insert("ALL_PROXY");
       },
       {"proxy for sso.garmin.com: socks5://<hidden>@10.0.0.1:1080 (ALL_PROXY, .env)\n",
        "proxy for connectapi.garmin.com: none (NO_PROXY, environment)\n",
        "NO_PROXY: connectapi.garmin.com (environment)\n"}},
      {"a document with a query, the key from the environment, the secret built in",
       [](service::RunSettings& s) {
         s.consumer.url = "https://docs.example.com/c.json?token=s3cret&v=2";
         s.consumer.key = "key-value";
         s.consumer.secret = "";
         s.network.ssl_key_log_file = "keys.log";
         s.from_env_file.insert("SSLKEYLOGFILE");
       },
       {"proxy for docs.example.com: none\n",
        "consumer credentials: document https://docs.example.com/c.json?token=<hidden>&v=<hidden> "
        "(environment); else key environment, secret built in\n",
        "SSLKEYLOGFILE: set (.env): libcurl writes every connection's TLS keys to it\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service::RunSettings settings = Settings();
    c.arrange(settings);
    const std::string text = OpeningLines(settings, "velto 9.9 (libs)", now);
    for (const std::string& line : c.lines) EXPECT_THAT(text, HasSubstr(line));
    for (const char* secret : {"s3cret", "key-value", "pw@", "keys.log"}) {
      EXPECT_THAT(text, Not(HasSubstr(secret)));
    }
  }
}

}  // namespace
}  // namespace velto::trace
