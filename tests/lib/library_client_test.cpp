// What the library's client adds to the service client beneath: its fields are its state
// (set by a caller, they are what goes out; set by an operation, they are what the caller
// reads), the session file through them, and failures as the library's error kinds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <velto/client.h>
#include <velto/errors.h>

#include <chrono>
#include <optional>
#include <string>

#include "sandbox/sandbox.h"
#include "tests/support/sandbox_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/status_matchers.h"
#include "tests/support/temp_dir.h"

namespace velto {
namespace {

using test_support::ErrorTextIs;
using test_support::IsOk;
using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kActivities = "/activitylist-service/activities/search/activities";

class LibraryClientTest : public test_support::SandboxTest {
 protected:
  // A client that trusts the sandbox's CA, as the settings give it.
  Client Make(Settings settings = {}) {
    settings.ssl_cert_file = sandbox().CAFile();
    return std::move(*NewClient(sandbox().Domain(), settings));
  }
  test_support::TempDir dir_;
};

TEST_F(LibraryClientTest, TheFieldsACallerSetsAreWhatTheRequestsSend) {
  Client client = Make();
  client.AuthToken = sandbox().AcceptToken("set-by-caller");
  auto activities = client.GetActivities(5);
  ASSERT_THAT(activities, IsOk());
  ASSERT_EQ(activities->size(), 5u);
  const Activity& first = activities->front();
  EXPECT_EQ(first.ActivityID, 14400000001);
  EXPECT_EQ(first.ActivityName, "Morning Run");
  EXPECT_EQ(first.Description, "Easy pace");
  EXPECT_EQ(first.ActivityType.TypeKey, "running");
  EXPECT_EQ(first.StartTimeLocal, "2024-05-01 07:30:00");
  EXPECT_EQ(first.Distance, 10012.5);
  const auto sent = sandbox().RequestsTo("connectapi", kActivities);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Header("Authorization"), std::optional<std::string>("Bearer set-by-caller"));

  // A changed domain is where the next request goes: nowhere that can be formed here.
  client.Domain = "local host";
  EXPECT_THAT(client.GetActivities(5), ErrorTextIs(HasSubstr("HTTP error (0): : ")));
  EXPECT_EQ(sandbox().RequestsTo("connectapi", kActivities).size(), 1u);
}

TEST_F(LibraryClientTest, TheProfileDecodesItsDateToTheNanosecond) {
  Client client = Make();
  client.AuthToken = sandbox().AcceptToken("t");
  auto profile = client.GetUserProfile();
  ASSERT_THAT(profile, IsOk());
  EXPECT_EQ(profile->UserName, "athlete42");
  using namespace std::chrono;
  // The sandbox's "2024-05-06T07:08:09.5".
  EXPECT_EQ(profile->LevelUpdateDate.seconds, sys_days(2024y / 5 / 6) + 7h + 8min + 9s);
  EXPECT_EQ(profile->LevelUpdateDate.nanos, 500ms);
}

TEST_F(LibraryClientTest, ASavedSessionLoadsIntoAnotherClientsFields) {
  Client saver = Make();
  saver.Username = "a&b";
  saver.AuthToken = sandbox().AcceptToken("saved");
  const std::string file = dir_.File("garmin_session.json");
  ASSERT_THAT(saver.SaveSession(file), IsOk());

  auto other = NewClient("elsewhere.example", {.ssl_cert_file = sandbox().CAFile()});
  ASSERT_TRUE(other);
  ASSERT_THAT(other->LoadSession(file), IsOk());
  EXPECT_EQ(other->Domain, sandbox().Domain());
  EXPECT_EQ(other->Username, "a&b");
  EXPECT_EQ(other->AuthToken, "Bearer saved");
  EXPECT_THAT(other->GetActivities(1), IsOk());  // the loaded Authorization goes out
}

TEST_F(LibraryClientTest, FailuresArriveAsTheLibrarysKindsWithTheirFields) {
  Client client = Make();
  client.Username = "kept";
  auto load = client.LoadSession(dir_.File("missing.json"));
  ASSERT_FALSE(load);
  const auto* io = As<IOError>(load.error());
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->Message, "Failed to read session file");
  ASSERT_NE(io->Cause, nullptr);
  EXPECT_EQ(io->Cause->Error(),
            "open " + dir_.File("missing.json") + ": no such file or directory");
  EXPECT_EQ(client.Username, "kept");  // a failed load leaves the client as it was

  sandbox().Script("connectapi", kActivities, sandbox::Reply{401, "expired", {}}, 1);
  auto activities = client.GetActivities(5);
  ASSERT_THAT(activities, ErrorTextIs("HTTP error (401): expired"));
  const auto* api = As<APIError>(activities.error());
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->Message, "Activities request failed");
  EXPECT_EQ(api->StatusCode, 401);
  EXPECT_EQ(api->Response, "expired");
  EXPECT_EQ(api->Cause, nullptr);
}

TEST_F(LibraryClientTest, TheTrustFilesOfTheSettingsAreWhatIsTrusted) {
  const std::string token = sandbox().AcceptToken("t");
  const std::string missing = dir_.File("missing.pem");
  // The environment names the sandbox's CA; only the settings count.
  const test_support::ScopedEnv environment("SSL_CERT_FILE", sandbox().CAFile());
  // The refusals first: the process's connections are shared, and one verified under the
  // sandbox's CA would serve the others (settings.h).
  const struct {
    const char* name;
    Settings settings;
    std::string failure;  // empty: the request succeeds
  } cases[] = {
      {"none: the system's store", {}, "SSL certificate problem"},
      {"a file that is not there",
       {.ssl_cert_file = missing},
       "SSL_CERT_FILE " + missing + ": no such file or directory"},
      {"the sandbox's CA", {.ssl_cert_file = sandbox().CAFile()}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = NewClient(sandbox().Domain(), c.settings);
    client->AuthToken = token;
    if (c.failure.empty()) {
      EXPECT_THAT(client->GetActivities(1), IsOk());
    } else {
      EXPECT_THAT(client->GetActivities(1), ErrorTextIs(HasSubstr(c.failure)));
    }
  }
}

TEST_F(LibraryClientTest, EnvironmentSettingsTakeTrustProxiesAndConsumerFromTheEnvironment) {
  const test_support::ScopedEnv file("SSL_CERT_FILE", "/a/ca.pem");
  const test_support::ScopedEnv dir("SSL_CERT_DIR", std::nullopt);
  const test_support::ScopedEnv proxy("https_proxy", "http://proxy.example:3128");
  const test_support::ScopedEnv url("GARMIN_OAUTH_CONSUMER_URL", "https://c.example/doc");
  const test_support::ScopedEnv key("GARMIN_OAUTH_CONSUMER_KEY", "");
  const test_support::ScopedEnv secret("GARMIN_OAUTH_CONSUMER_SECRET", std::nullopt);
  const Settings settings = EnvironmentSettings();
  EXPECT_EQ(settings.ssl_cert_file, std::optional<std::string>("/a/ca.pem"));
  EXPECT_EQ(settings.ssl_cert_dir, std::nullopt);
  EXPECT_EQ(settings.proxy_variables.at("https_proxy"), "http://proxy.example:3128");
  EXPECT_EQ(settings.consumer_url, std::optional<std::string>("https://c.example/doc"));
  EXPECT_EQ(settings.consumer_key, std::optional<std::string>(""));
  EXPECT_EQ(settings.consumer_secret, std::nullopt);
  EXPECT_EQ(settings.progress, nullptr);
  EXPECT_EQ(settings.trace, nullptr);
}

TEST_F(LibraryClientTest, TheDeadlineOfTheSettingsCutsASilentServerOff) {
  constexpr std::chrono::milliseconds kDeadline{300};
  Client client = Make({.deadline = kDeadline});
  client.AuthToken = sandbox().AcceptToken("t");
  sandbox().HoldNewConnections(true);
  const auto start = std::chrono::steady_clock::now();
  auto activities = client.GetActivities(5);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::seconds(5));  // far below the 30 seconds of its own
  EXPECT_GE(waited, kDeadline * 3 / 4);
  // libcurl names the handshake's time-out or the operation's, by when it notices.
  EXPECT_THAT(activities, ErrorTextIs(AllOf(StartsWith("HTTP error (0): : GET "),
                                            AnyOf(HasSubstr("timed out"), HasSubstr("timeout")))));
}

}  // namespace
}  // namespace velto
