/*
 * Checks how ReadRunSettings turns environment variables into a RunSettings. Each case first
 * builds an Environment, which unsets the names in kAll and then applies the case's own pairs, and
 * only then reads the settings, so values from the developer's shell don't decide the result. One
 * case sets variables across all the groups; the other compares unset variables with ones set to
 * empty text.
 */
#include "service/run_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scoped_env.h"

namespace velto::service {
namespace {

using test_support::ScopedEnv;

// A variable that ReadRunSettings starts to read belongs here too; otherwise a value inherited
// from the shell could reach the expectations for unset variables. Proxy names are listed in both
// cases because environment names are case-sensitive on POSIX systems.
constexpr const char* kAll[] = {"GARMIN_EMAIL",
                                "GARMIN_PASSWORD",
                                "GARMIN_DOMAIN",
                                "GARMIN_OAUTH_CONSUMER_URL",
                                "GARMIN_OAUTH_CONSUMER_KEY",
                                "GARMIN_OAUTH_CONSUMER_SECRET",
                                "SSL_CERT_FILE",
                                "SSL_CERT_DIR",
                                "SSLKEYLOGFILE",
                                "VELTO_TRACE",
                                "http_proxy",
                                "HTTP_PROXY",
                                "https_proxy",
                                "HTTPS_PROXY",
                                "all_proxy",
                                "ALL_PROXY",
                                "no_proxy",
                                "NO_PROXY"};

// The environment holding exactly `set` of the run's variables, the rest unset.
class Environment {
 public:
  explicit Environment(const std::vector<std::pair<std::string, std::string>>& set) {
    for (const char* name : kAll)
      scoped_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    // Runs after the clearing loop so that a listed name ends up with its value, not unset. Names
    // outside kAll are set as well, as with UNRELATED_proxy.
    for (const auto& [name, value] : set)
      scoped_.push_back(std::make_unique<ScopedEnv>(name, value));
  }

 private:
  // Holding pointers lets the vector grow without moving a ScopedEnv.
  std::vector<std::unique_ptr<ScopedEnv>> scoped_;
};

// UNRELATED_proxy must not show up among the proxy variables, so a name merely ending in _proxy is
// not enough. ElementsAre also fixes the order: NO_PROXY comes before https_proxy, although it is
// set after it.
TEST(ReadRunSettingsTest, TakesEveryVariableOfTheRun) {
  const Environment env({{"GARMIN_EMAIL", "me@example.com"},
                         {"GARMIN_PASSWORD", "pw"},
                         {"GARMIN_DOMAIN", "garmin.cn"},
                         {"GARMIN_OAUTH_CONSUMER_URL", "https://c.example/doc"},
                         {"GARMIN_OAUTH_CONSUMER_KEY", "key"},
                         {"GARMIN_OAUTH_CONSUMER_SECRET", "secret"},
                         {"SSL_CERT_FILE", "ca.pem"},
                         {"SSL_CERT_DIR", "certs"},
                         {"SSLKEYLOGFILE", "keys.log"},
                         {"VELTO_TRACE", "trace.txt"},
                         {"https_proxy", "http://u:p@proxy:3128"},
                         {"NO_PROXY", ""},
                         {"UNRELATED_proxy", "x"}});
  const RunSettings got = ReadRunSettings({"GARMIN_EMAIL"});
  EXPECT_EQ(got.email, "me@example.com");
  EXPECT_EQ(got.password, "pw");
  EXPECT_EQ(got.domain, "garmin.cn");
  EXPECT_EQ(got.consumer.url, "https://c.example/doc");
  EXPECT_EQ(got.consumer.key, "key");
  EXPECT_EQ(got.consumer.secret, "secret");
  EXPECT_EQ(got.network.ssl_cert_file, "ca.pem");
  EXPECT_EQ(got.network.ssl_cert_dir, "certs");
  EXPECT_EQ(got.network.ssl_key_log_file, "keys.log");
  EXPECT_EQ(got.trace_path, "trace.txt");
  // A proxy variable set to empty text is kept: for libcurl it still ends the search.
  EXPECT_THAT(got.network.proxy_variables,
              testing::ElementsAre(testing::Pair("NO_PROXY", ""),
                                   testing::Pair("https_proxy", "http://u:p@proxy:3128")));
  // The name comes from the argument, while the email's value above came from the environment.
  EXPECT_THAT(got.from_env_file, testing::ElementsAre("GARMIN_EMAIL"));
}

TEST(ReadRunSettingsTest, TellsUnsetFromEmpty) {
  {
    const Environment env({});
    const RunSettings got = ReadRunSettings();
    // The domain has a default, so unset and empty both give garmin.com; the optional fields keep
    // the two apart as nullopt and "".
    EXPECT_EQ(got.domain, "garmin.com");
    EXPECT_EQ(got.consumer.key, std::nullopt);
    EXPECT_EQ(got.network.ssl_cert_file, std::nullopt);
    EXPECT_EQ(got.network.ssl_key_log_file, std::nullopt);
    EXPECT_TRUE(got.network.proxy_variables.empty());
    EXPECT_EQ(got.trace_path, "");
  }
  // The block above has ended the first Environment, so the two never overlap.
  const Environment env(
      {{"GARMIN_DOMAIN", ""}, {"GARMIN_OAUTH_CONSUMER_KEY", ""}, {"SSL_CERT_FILE", ""}});
  const RunSettings got = ReadRunSettings();
  EXPECT_EQ(got.domain, "garmin.com");
  EXPECT_EQ(got.consumer.key, "");
  EXPECT_EQ(got.network.ssl_cert_file, "");
}

}  // namespace
}  // namespace velto::service
