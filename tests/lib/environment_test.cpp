// A run's one reading of ".env" and the environment: the credentials, the settings a client
// takes, the trace's path and which names ".env" set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <velto/environment.h>

#include <optional>
#include <string>

#include "tests/support/scratch_env.h"
#include "tests/support/status_matchers.h"

namespace velto {
namespace {

using test_support::ErrorTextIs;
using test_support::IsOk;
using ::testing::ElementsAre;

class LoadEnvironmentTest : public test_support::ScratchEnvTest {
 protected:
  LoadEnvironmentTest()
      : ScratchEnvTest({"GARMIN_EMAIL", "GARMIN_PASSWORD", "GARMIN_DOMAIN",
                        "GARMIN_OAUTH_CONSUMER_URL", "GARMIN_OAUTH_CONSUMER_KEY",
                        "GARMIN_OAUTH_CONSUMER_SECRET", "SSL_CERT_FILE", "SSL_CERT_DIR",
                        "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                        "NO_PROXY", "http_proxy", "HTTP_PROXY", "SSLKEYLOGFILE", "VELTO_TRACE"}) {}
};

TEST_F(LoadEnvironmentTest, ReadsEveryVariableOnceAndKnowsWhichTheFileSet) {
  WriteFile(
      ".env",
      "GARMIN_EMAIL=a@b.c\nGARMIN_PASSWORD=pw\nGARMIN_OAUTH_CONSUMER_URL=https://c.example/d\n"
      "GARMIN_OAUTH_CONSUMER_KEY=file-key\nVELTO_TRACE=trace.txt\n");
  const test_support::ScopedEnv key("GARMIN_OAUTH_CONSUMER_KEY", "env-key");  // wins over .env
  const test_support::ScopedEnv secret("GARMIN_OAUTH_CONSUMER_SECRET", "env-secret");
  const test_support::ScopedEnv file("SSL_CERT_FILE", "/a/ca.pem");
  const test_support::ScopedEnv proxy("https_proxy", "http://u:p@proxy.example:3128");
  const test_support::ScopedEnv keys("SSLKEYLOGFILE", "keys.log");

  const auto got = LoadEnvironment();
  ASSERT_THAT(got, IsOk());
  EXPECT_EQ(got->credentials.email, "a@b.c");
  EXPECT_EQ(got->credentials.password, "pw");
  EXPECT_EQ(got->credentials.domain, "garmin.com");
  EXPECT_EQ(got->settings.consumer_url, std::optional<std::string>("https://c.example/d"));
  EXPECT_EQ(got->settings.consumer_key, std::optional<std::string>("env-key"));
  EXPECT_EQ(got->settings.consumer_secret, std::optional<std::string>("env-secret"));
  EXPECT_EQ(got->settings.ssl_cert_file, std::optional<std::string>("/a/ca.pem"));
  EXPECT_EQ(got->settings.ssl_cert_dir, std::nullopt);
  EXPECT_EQ(got->settings.proxy_variables.at("https_proxy"), "http://u:p@proxy.example:3128");
  EXPECT_EQ(got->settings.progress, nullptr);
  EXPECT_EQ(got->settings.trace, nullptr);
  EXPECT_EQ(got->trace_path, "trace.txt");
  EXPECT_EQ(got->ssl_key_log_file, std::optional<std::string>("keys.log"));
  EXPECT_THAT(got->from_env_file, ElementsAre("GARMIN_EMAIL", "GARMIN_OAUTH_CONSUMER_URL",
                                              "GARMIN_PASSWORD", "VELTO_TRACE"));
}

TEST_F(LoadEnvironmentTest, FailsAsLoadEnvCredentialsDoes) {
  EXPECT_THAT(LoadEnvironment(), ErrorTextIs(::testing::StartsWith("error loading .env file: ")));
  WriteFile(".env", "GARMIN_PASSWORD=pw\n");
  EXPECT_THAT(LoadEnvironment(), ErrorTextIs("GARMIN_EMAIL not found in .env file"));
}

}  // namespace
}  // namespace velto
