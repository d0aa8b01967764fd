// VeltoRunTest: runs the built velto binary in a fresh folder against the test's sandbox, for
// the end-to-end tests of faults, files, hostile values and secrets.
//
// Every run is kept, and when the test ends the standard output and standard error of each
// are searched for the secrets of the run: the password, every access token, OAuth 1.0 token
// and token secret the sandbox issued, the value of every cookie it set, and the password of
// the proxy address ProxyURL() gives. So no test of this fixture can let a secret reach the
// screen unnoticed.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/sandbox.h"
#include "tests/support/connect_proxy.h"
#include "tests/support/process.h"
#include "tests/support/signin_fixture.h"
#include "tests/support/temp_dir.h"

namespace velto::e2e {

inline constexpr const char* kSessionFile = "garmin_session.json";
inline constexpr const char* kActivitiesPath = "/activitylist-service/activities/search/activities";
inline constexpr const char* kProfilePath = "/userprofile-service/socialProfile";
inline constexpr const char* kPreauthorizedPath = "/oauth-service/oauth/preauthorized";
inline constexpr const char* kExchangePath = "/oauth-service/oauth/exchange/user/2.0";
// The credentials of every proxy address the tests give a run.
inline constexpr const char* kProxyUser = "proxy-runner";
inline constexpr const char* kProxyPassword = "pr0xy-s3cret";

// libcurl's own cause of a body that broke off, which differs by protocol: an exact text on
// HTTP/1.1, a pattern on HTTP/2, where it names the stream by its number on the connection.
struct BrokenBody {
  std::string http11;
  std::string http2;
};
// Cut `remaining` bytes before the announced length (HTTP/1.1), the stream left unfinished.
inline BrokenBody ClosedShort(std::size_t remaining) {
  return {"transfer closed with " + std::to_string(remaining) + " bytes remaining to read",
          R"(HTTP/2 stream \d+ was not closed cleanly before end of the underlying stream)"};
}
// Chunks never finished (HTTP/1.1 only).
inline BrokenBody ChunksUnfinished() {
  return {"transfer closed with outstanding read data remaining", {}};
}
// The stream reset after the head; on HTTP/1.1, the close `remaining` bytes short.
inline BrokenBody StreamReset(std::size_t remaining) {
  return {ClosedShort(remaining).http11,
          R"(HTTP/2 stream \d+ was not closed cleanly: INTERNAL_ERROR \(err 2\))"};
}

class VeltoRunTest : public test_support::SignInTest {
 protected:
  void TearDown() override {
    ExpectNoSecretShown();
    test_support::SignInTest::TearDown();
  }

  // The .env of the sandbox's account and domain, with `extra` lines after it.
  std::string EnvText(const std::string& extra = "") {
    const auto& account = sandbox().config().account;
    return "GARMIN_EMAIL=" + account.email + "\nGARMIN_PASSWORD='" + account.password +
           "'\nGARMIN_DOMAIN=" + sandbox().Domain() +
           "\nGARMIN_OAUTH_CONSUMER_URL=" + sandbox().ConsumerURL() + "\n" + extra;
  }
  void WriteEnv(const std::string& extra = "") { dir_.Write(".env", EnvText(extra)); }
  // The session file text of a run signed in with `auth_token`.
  std::string SessionText(const std::string& auth_token) {
    return "{\n  \"domain\": \"" + sandbox().Domain() +
           "\",\n  \"username\": \"athlete42\",\n  \"auth_token\": \"" + auth_token + "\"\n}";
  }
  // The address of `proxy` with the proxy credentials in it.
  static std::string ProxyURL(const test_support::ConnectProxy& proxy) {
    return proxy.URL(std::string(kProxyUser) + ":" + kProxyPassword);
  }
  // A session file the sandbox accepts; returns its text.
  std::string WriteSession() {
    const std::string text = SessionText(sandbox().AcceptToken("saved-token"));
    dir_.Write(kSessionFile, text);
    return text;
  }
  std::optional<std::string> Session() const {
    if (!std::filesystem::is_regular_file(dir_.File(kSessionFile))) return std::nullopt;
    return dir_.Read(kSessionFile);
  }

  // Runs velto in the folder with `env` and SSL_CERT_FILE naming the sandbox's CA (unless `env`
  // names one itself). The result stays valid for the whole test.
  const test_support::RunResult& Velto(std::vector<std::string> env = {},
                                       const test_support::Limits& limits = {},
                                       int timeout_seconds = 60) {
    return VeltoWith({}, std::move(env), limits, timeout_seconds);
  }
  // The same with `args` after the program's name.
  const test_support::RunResult& VeltoWith(const std::vector<std::string>& args,
                                           std::vector<std::string> env = {},
                                           const test_support::Limits& limits = {},
                                           int timeout_seconds = 60) {
    bool trust = false;
    for (const auto& entry : env) trust = trust || entry.starts_with("SSL_CERT_FILE=");
    if (!trust) env.push_back("SSL_CERT_FILE=" + sandbox().CAFile());
    runs_.push_back(
        test_support::Run(VELTO_BINARY, args, dir_.path().string(), env, timeout_seconds, limits));
    return runs_.back();
  }

  // A run made otherwise (several at once, say), searched for secrets like the others; the
  // kept copy stays valid for the whole test.
  const test_support::RunResult& KeepRun(test_support::RunResult run) {
    runs_.push_back(std::move(run));
    return runs_.back();
  }

  // The strace binary, when it is installed and may trace here (ptrace can be barred); else
  // empty, and `why` says which.
  std::string UsableStrace(std::string& why) const {
    const std::string strace = test_support::FindInPath("strace");
    why = "strace is not installed";
    if (strace.empty()) return "";
    why = "strace cannot trace here";
    const auto probe =
        test_support::Run(strace, {"-o", "/dev/null", test_support::FindInPath("true")},
                          dir_.path().string(), {}, 30);
    return probe.exit_status == 0 ? strace : "";
  }

  // A secret of this test besides those the sandbox issued.
  void AddSecret(std::string secret) { secrets_.push_back(std::move(secret)); }

  // Status 1 and one fatal line: local date and time, the message, a line feed.
  static void ExpectFatal(const test_support::RunResult& run, const std::string& message) {
    EXPECT_EQ(FatalText(run), message + "\n");
  }
  // The same, the message followed by libcurl's cause of the broken body on the protocol.
  static void ExpectFatal(const test_support::RunResult& run, const std::string& message,
                          const BrokenBody& cause, bool http2) {
    if (!http2) return ExpectFatal(run, message + cause.http11);
    const std::string text = FatalText(run);
    ASSERT_TRUE(text.starts_with(message)) << text;
    EXPECT_TRUE(std::regex_match(text.substr(message.size()), std::regex(cause.http2 + "\n")))
        << text;
  }
  // Checks status 1 and the local date and time that open standard error; the rest of it.
  static std::string FatalText(const test_support::RunResult& run) {
    EXPECT_EQ(run.exit_status, 1) << run.std_out << run.std_err;
    static const std::regex stamp(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
    EXPECT_GE(run.std_err.size(), 20u) << run.std_err;
    if (run.std_err.size() < 20) return run.std_err;
    EXPECT_TRUE(std::regex_match(run.std_err.substr(0, 20), stamp)) << run.std_err;
    return run.std_err.substr(20);
  }
  // The fatal message with curl's variable count of milliseconds replaced by N.
  static std::string FatalMessage(const test_support::RunResult& run) {
    static const std::regex millis(R"(after \d+ milliseconds)");
    const std::string message = run.std_err.size() > 20 ? run.std_err.substr(20) : run.std_err;
    return std::regex_replace(message, millis, "after N milliseconds");
  }

  test_support::TempDir dir_;

 private:
  std::vector<std::string> Secrets() {
    std::vector<std::string> secrets = secrets_;
    secrets.push_back(sandbox().config().account.password);
    secrets.push_back(kProxyPassword);
    for (const auto& token : sandbox().IssuedAccessTokens()) secrets.push_back(token);
    for (const auto& token : sandbox().IssuedOAuth1Tokens()) {
      secrets.push_back(token.token);
      secrets.push_back(token.secret);
    }
    for (const std::string& cookie : sandbox().CookiesSet()) {
      const std::size_t equals = cookie.find('=');
      const std::size_t end = cookie.find(';');
      if (equals != std::string::npos && end > equals + 1) {
        secrets.push_back(cookie.substr(equals + 1, end - equals - 1));
      }
    }
    return secrets;
  }
  void ExpectNoSecretShown() {
    const std::vector<std::string> secrets = Secrets();
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        EXPECT_EQ(runs_[i].std_out.find(secret), std::string::npos)
            << "run " << i << " shows a secret on standard output: " << secret;
        EXPECT_EQ(runs_[i].std_err.find(secret), std::string::npos)
            << "run " << i << " shows a secret on standard error: " << secret;
      }
    }
  }

  std::deque<test_support::RunResult> runs_;
  std::vector<std::string> secrets_;
};

}  // namespace velto::e2e
