// The trace a caller opens and hands to its clients in their settings: every exchange of the
// client and its sign-in is in it, none of the run's secrets is, and the caller writes its end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <velto/client.h>
#include <velto/environment.h>
#include <velto/trace.h>

#include <string>
#include <vector>

#include "sandbox/sandbox.h"
#include "tests/support/signin_fixture.h"
#include "tests/support/status_matchers.h"
#include "tests/support/temp_dir.h"

namespace velto {
namespace {

using test_support::ErrorTextIs;
using test_support::IsOk;

class LibraryTraceTest : public test_support::SignInTest {
 protected:
  test_support::TempDir dir_;
};

std::size_t RecordCount(const std::string& text) {
  std::size_t records = text.starts_with("#") ? 1 : 0;
  for (std::size_t at = text.find("\n#"); at != std::string::npos; at = text.find("\n#", at + 1)) {
    ++records;
  }
  return records;
}

TEST_F(LibraryTraceTest, EveryExchangeOfTheSignInIsWrittenAndNoSecret) {
  const auto& account = sandbox().config().account;
  auto trace = OpenTrace(dir_.File("trace.txt"), {account.email, account.password});
  ASSERT_THAT(trace, IsOk());
  {
    auto client =
        NewClient(sandbox().Domain(), {.ssl_cert_file = sandbox().CAFile(),
                                       .consumer_url = sandbox().ConsumerURL(),
                                       .consumer_key = sandbox().config().consumer_key,
                                       .consumer_secret = sandbox().config().consumer_secret,
                                       .trace = trace->get()});
    ASSERT_TRUE(client);
    ASSERT_THAT(client->Login(account.email, account.password), IsOk());
    ASSERT_THAT(client->GetActivities(5), IsOk());
  }
  (*trace)->Close("exit 0 for " + account.password);

  const std::string text = dir_.Read("trace.txt");
  EXPECT_TRUE(text.starts_with("#1 ")) << text;
  EXPECT_EQ(RecordCount(text), sandbox().Requests().size()) << text;
  EXPECT_TRUE(text.ends_with("\nexit 0 for <hidden>\n")) << text;
  for (const std::string& secret : sandbox().IssuedSecrets()) {
    EXPECT_EQ(text.find(secret), std::string::npos) << "the trace shows " << secret;
  }
}

// The client learns what a loaded session holds, so no caller has to hand it to the trace.
TEST_F(LibraryTraceTest, ALoadedSessionsUserNameAndAuthorizationAreHiddenFromThenOn) {
  const std::string session = dir_.Write(
      "garmin_session.json",
      R"({"domain": "garmin.com", "username": "runner-7f3", "auth_token": "Bearer tok-9d1"})");
  auto trace = OpenTrace(dir_.File("trace.txt"), {});
  ASSERT_THAT(trace, IsOk());
  auto client = NewClient("", {.trace = trace->get()});
  ASSERT_THAT(client->LoadSession(session), IsOk());
  (*trace)->Close("exit 1: runner-7f3 signed in with Bearer tok-9d1");
  EXPECT_EQ(dir_.Read("trace.txt"), "exit 1: <hidden> signed in with <hidden>\n");
}

TEST_F(LibraryTraceTest, ARunTraceOpensWithTheSettingsAndHidesTheEnvironmentsSecrets) {
  Environment environment{
      .credentials = {"me@example.com", "pass-5e1", "example.com"},
      .settings = {.ssl_cert_file = sandbox().CAFile(),
                   .proxy_variables = {{"https_proxy", "http://user:proxy-pw@10.0.0.1:3128"}},
                   .consumer_url = "https://docs.example.com/c.json?token=doc-tok",
                   .consumer_key = "consumer-key-4c2"},
      .trace_path = dir_.File("trace.txt"),
      .from_env_file = {"GARMIN_OAUTH_CONSUMER_KEY", "https_proxy"}};
  auto trace = OpenRunTrace(environment, "prog 1.0 (libs)", dir_.File("garmin_session.json"));
  ASSERT_THAT(trace, IsOk());
  ASSERT_NE(trace->get(), nullptr);
  (*trace)->Close("exit 1: me@example.com pass-5e1 consumer-key-4c2 proxy-pw doc-tok");

  const std::string text = dir_.Read("trace.txt");
  constexpr const char* kConsumerLine =
      "consumer credentials: document https://docs.example.com/c.json?token=<hidden> "
      "(environment); else key .env, secret built in\n";
  EXPECT_TRUE(text.starts_with("prog 1.0 (libs)\ndate: ")) << text;
  for (const std::string& line : std::vector<std::string>{
           "GARMIN_DOMAIN: example.com (environment)\n",
           "trust: file " + sandbox().CAFile() + " (SSL_CERT_FILE, environment)",
           "proxy for sso.example.com: http://<hidden>@10.0.0.1:3128 (https_proxy, .env)\n",
           kConsumerLine, "\nexit 1: <hidden> <hidden> <hidden> <hidden> <hidden>\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }

  environment.trace_path = "";
  auto none = OpenRunTrace(environment, "prog 1.0 (libs)", dir_.File("garmin_session.json"));
  ASSERT_THAT(none, IsOk());
  EXPECT_EQ(none->get(), nullptr);
}

TEST_F(LibraryTraceTest, ARunTraceIsNeverTheSessionFile) {
  const std::string session = dir_.Write("garmin_session.json", "{}");
  const Environment environment{.trace_path = session};
  EXPECT_THAT(OpenRunTrace(environment, "prog", session),
              ErrorTextIs(session + " is the session file"));
  EXPECT_EQ(dir_.Read("garmin_session.json"), "{}");
}

TEST_F(LibraryTraceTest, ATraceThatCannotBeMadeIsAnError) {
  EXPECT_THAT(
      OpenTrace(dir_.File("missing/trace.txt"), {}),
      ErrorTextIs("open " + dir_.File("missing/trace.txt") + ": no such file or directory"));
}

}  // namespace
}  // namespace velto
