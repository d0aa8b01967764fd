// Hostile values in what a run takes in: the service domain (from the environment or the
// session file), the CSRF token, title and ticket of the SSO pages, and credentials with
// control bytes. None may add a header, change the host the product forms or reach the wire
// at all where no safe request can be made of it; the sandbox's recordings show what went out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/sandbox.h"
#include "tests/e2e/velto_run_fixture.h"
#include "tests/support/form_escape.h"

namespace velto::e2e {
namespace {

using sandbox::Reply;
using test_support::FormEscape;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kInjected = "X-Injected";

class HostileTest : public VeltoRunTest {
 protected:
  // Every recorded request went to a host of the sandbox and carries no injected header.
  void ExpectOnlyTheSandboxsHosts() {
    const std::string port = std::to_string(sandbox().Port());
    for (const auto& request : sandbox().Requests()) {
      EXPECT_TRUE(request.host == "localhost:" + port || request.host == "sso.localhost:" + port ||
                  request.host == "connectapi.localhost:" + port)
          << request.host;
      EXPECT_FALSE(request.Header(kInjected).has_value()) << request.path;
    }
  }
  const sandbox::Recorded* Post() {
    posts_ = sandbox().RequestsTo("sso", "/sso/signin");
    for (const auto& request : posts_) {
      if (request.method == "POST") return &request;
    }
    return nullptr;
  }

 private:
  std::vector<sandbox::Recorded> posts_;
};

TEST_F(HostileTest, ADomainThatWouldChangeTheAddressSendsNothing) {
  WriteEnv();
  const std::string port = std::to_string(sandbox().Port());
  const std::string at = "localhost:" + port;
  const std::string refused = "parse URL: invalid host in address";
  const std::string control = "parse URL: invalid control character or space";
  const auto ip_address = [](const std::string& domain) {
    return "service domain \"" + domain +
           "\" is an IP address; the SSO and API hosts need a host name";
  };
  const struct {
    std::string domain;
    std::string reason;  // of the embed request that cannot be formed
  } cases[] = {
      {at + " /x", control},
      {at + "\r\n" + kInjected + ": 1", control},
      {at + "\n", control},
      {at + "/evil", refused},
      {at + "#frag", refused},
      {at + "?x=1", refused},
      {"user@" + at, refused},
      {"evil.example@" + at, refused},
      // No label can go in front of an address.
      {"[::1]:" + port, ip_address("[::1]:" + port)},
      {"https://[::1]:" + port, ip_address("[::1]:" + port)},
      {"127.0.0.1:" + port, ip_address("127.0.0.1:" + port)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain);
    const auto& run = Velto({"GARMIN_DOMAIN=" + c.domain});
    ExpectFatal(run,
                "Login failed: authentication error: SSO login failed: failed to create "
                "embed request: " +
                    c.reason);
    EXPECT_EQ(Session(), std::nullopt);
  }
  EXPECT_TRUE(sandbox().Requests().empty());
}

// The sign-in address holds the domain six times, the embed address twice: a domain long
// enough that only the first exceeds the URL parser's 8 MB bound fails as the sign-in
// request's, and nothing is sent. (In .env: the environment of a process holds no such value.)
TEST_F(HostileTest, ADomainTooLongForTheSigninAddressFailsAsTheSigninRequest) {
  const auto& account = sandbox().config().account;
  const std::string huge = std::string(2'000'000, 'a') + "." + sandbox().Domain();
  dir_.Write(".env", "GARMIN_EMAIL=" + account.email + "\nGARMIN_PASSWORD='" + account.password +
                         "'\nGARMIN_DOMAIN=" + huge + "\n");
  const auto& run = Velto();
  ExpectFatal(run,
              "Login failed: authentication error: SSO login failed: failed to create signin "
              "request: parse URL: Malformed input to a URL function");
  EXPECT_THAT(run.std_out, ::testing::EndsWith("Logging in to Garmin Connect (" + huge +
                                               ") using SSO flow...\n"
                                               "Initializing SSO session...\n"));
  EXPECT_EQ(Session(), std::nullopt);
  EXPECT_TRUE(sandbox().Requests().empty());
}

TEST_F(HostileTest, ADomainGivenAsAURLSignsInAtItsHostAndDropsItsUserPart) {
  WriteEnv();
  const auto& run = Velto({"GARMIN_DOMAIN=https://user:pw-in-url@" + sandbox().Domain() + "/p?q"});
  EXPECT_EQ(run.exit_status, 0) << run.std_err;
  EXPECT_THAT(run.std_out, HasSubstr("Logging in to Garmin Connect (" + sandbox().Domain() + ")"));
  EXPECT_EQ(Session(), SessionText("Bearer " + sandbox().IssuedAccessTokens().back()));
  ExpectOnlyTheSandboxsHosts();
  for (const auto& request : sandbox().Requests()) {
    for (const auto& [name, value] : request.headers) {
      EXPECT_THAT(value, ::testing::Not(HasSubstr("pw-in-url"))) << name;
    }
  }
}

TEST_F(HostileTest, AHostileDomainOrTokenInTheSessionFileSendsNothing) {
  WriteEnv();
  const std::string at = sandbox().Domain();
  const std::string token = sandbox().AcceptToken("saved-token");
  const std::string refused = "parse URL: invalid host in address";
  const std::string bad_header = "net/http: invalid header field for \"Authorization\"";
  const struct {
    std::string domain;
    std::string auth_token;  // as a JSON string's content
    std::string cause;
  } cases[] = {
      {at + "\\r\\nX-Injected: 1", token, "parse URL: invalid control character or space"},
      {"evil.example@" + at, token, refused},
      {at + "/x", token, refused},
      {"127.0.0.1:1", token,
       "service domain \"127.0.0.1:1\" is an IP address; the SSO and API hosts need a host name"},
      {at, token + "\\r\\nX-Injected: 1", bad_header},
      {at, token + "\\u0000", bad_header},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain + " " + c.auth_token);
    const std::string session = "{\"domain\":\"" + c.domain + "\",\"username\":\"u\"," +
                                "\"auth_token\":\"" + c.auth_token + "\"}";
    dir_.Write(kSessionFile, session);
    const auto& run = Velto();
    EXPECT_EQ(run.std_out, "Loaded existing session\n");
    ExpectFatal(run, "Failed to get activities: HTTP error (0): : " + c.cause);
    EXPECT_EQ(Session(), session);
  }
  EXPECT_TRUE(sandbox().Requests().empty());
}

TEST_F(HostileTest, AHostileCsrfTokenTravelsEscapedInTheFormOnly) {
  WriteEnv();
  const auto& account = sandbox().config().account;
  const std::vector<std::string> tokens = {
      std::string("tok\r") + kInjected + ": 1&a=b'<>",
      "tok=%41+ \t;",
      std::string(1 << 20, 'C'),
  };
  for (const std::string& token : tokens) {
    SCOPED_TRACE(token.substr(0, 20));
    sandbox().ClearRequests();
    sandbox().Script("sso", "/sso/signin",
                     Reply{.body = "<input name=\"_csrf\" value=\"" + token + "\"/>"}, 1);
    const auto& run = Velto();
    // The sandbox did not issue the token: its own sign-in page answers the post.
    ExpectFatal(run,
                "Login failed: authentication error: SSO login failed: login failed, "
                "unexpected title: GARMIN Authentication Application");
    EXPECT_THAT(run.std_out, HasSubstr("Found CSRF token: " + token.substr(0, 10) + "...\n"));
    const sandbox::Recorded* post = Post();
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->body, "_csrf=" + FormEscape(token) +
                              "&embed=true&password=" + FormEscape(account.password) +
                              "&username=" + FormEscape(account.email));
    ExpectOnlyTheSandboxsHosts();
  }
}

TEST_F(HostileTest, AHostileTitleIsShownAsItIsAndFailsTheSignIn) {
  WriteEnv();
  const std::vector<std::pair<std::string, std::string>> titles = {
      {"Success\r", "Success\r"},
      {"\"Success\" <b>", "\"Success\" <b>"},
      {"Suc\ncess", ""},  // a title must stand on one line
      {std::string(1 << 20, 'T'), std::string(1 << 20, 'T')},
  };
  for (const auto& [title, shown] : titles) {
    SCOPED_TRACE(title.substr(0, 20));
    sandbox().Script("sso", "/sso/signin", Reply{.body = R"(<input name="_csrf" value="t"/>)"}, 1);
    sandbox().Script("sso", "/sso/signin",
                     Reply{.body = "<title>" + title + "</title>embed?ticket=ST-1\""}, 1);
    const auto& run = Velto();
    ExpectFatal(run,
                "Login failed: authentication error: SSO login failed: login failed, "
                "unexpected title: " +
                    shown);
    EXPECT_THAT(run.std_out, HasSubstr("Login response title: " + shown + "\n"));
  }
  EXPECT_TRUE(sandbox().RequestsTo("connectapi").empty());
}

TEST_F(HostileTest, AHostileTicketNeverLeavesTheApiHostNorAddsAHeader) {
  WriteEnv();
  const std::string preauthorized =
      "GET \"" + sandbox().URL("connectapi", kPreauthorizedPath) + "\": ";
  const std::string failed =
      "Login failed: authentication error: SSO login failed: failed to get OAuth1 token: ";
  const std::string big(1 << 20, 'K');
  const struct {
    std::string ticket;
    std::string message;
    bool sent;  // whether a request may go out with it
  } cases[] = {
      {std::string("ST-1\r\n") + kInjected + ": 1",
       failed + "parse URL: invalid control character or space", false},
      {"ST-1 2", failed + "parse URL: invalid control character or space", false},
      {"ST-1@evil.example:1/x", failed + "OAuth1 request failed with status 401: unknown ticket",
       true},
      {"ST-1&login-url=https%3A%2F%2Fevil.example",
       failed + "OAuth1 request failed with status 400: query keys must be ticket, login-url, "
                "accepts-mfa-tokens",
       true},
      {"ST-1#",
       failed + "OAuth1 request failed with status 400: query keys must be ticket, "
                "login-url, accepts-mfa-tokens",
       true},
      // Too large a request head to send: N is its size, the URL's and the headers' bytes.
      {big, failed + preauthorized + "request too large (N bytes)", false},
  };
  // The preauthorized URL and User-Agent line of the large ticket; the Authorization line adds
  // a few hundred bytes more.
  const std::size_t big_head =
      sandbox().URL("connectapi", kPreauthorizedPath).size() + big.size() +
      std::string("?ticket=&login-url=&accepts-mfa-tokens=true").size() +
      FormEscape(sandbox().URL("sso", "/sso/embed")).size() +
      std::string("User-Agent: com.garmin.android.apps.connectmobile\r\n").size();
  static const std::regex size(R"(request too large \((\d+) bytes\))");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticket.substr(0, 30));
    sandbox().ClearRequests();
    sandbox().Script("sso", "/sso/signin", Reply{.body = R"(<input name="_csrf" value="t"/>)"}, 1);
    sandbox().Script(
        "sso", "/sso/signin",
        Reply{.body = "<title>Success</title>\"https://sso/sso/embed?ticket=" + c.ticket + "\""},
        1);
    test_support::RunResult run = Velto();
    if (std::smatch n; std::regex_search(run.std_err, n, size)) {
      EXPECT_GT(std::stoul(n[1]), big_head);
      EXPECT_LT(std::stoul(n[1]), big_head + 1000);
      run.std_err = std::regex_replace(run.std_err, size, "request too large (N bytes)");
    }
    ExpectFatal(run, c.message);
    EXPECT_THAT(run.std_out, HasSubstr("Found ticket: " + c.ticket.substr(0, 10) + "...\n"));
    const auto sent = sandbox().RequestsTo("connectapi");
    if (!c.sent) {
      EXPECT_TRUE(sent.empty());
    } else {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].path, kPreauthorizedPath);
      EXPECT_THAT(sent[0].query, StartsWith("ticket=" + c.ticket.substr(0, c.ticket.find('#'))));
    }
    ExpectOnlyTheSandboxsHosts();
  }
}

// Credentials with control bytes (all but NUL, which no environment can hold) sign in: they
// travel form-escaped in the body and nowhere else.
class HostileCredentialsTest : public HostileTest {
 protected:
  sandbox::Config SandboxConfig() const override {
    sandbox::Config config;
    config.account.email = "ath\x01lete\x7f@example.com";
    config.account.password = std::string("p\r\n") + kInjected + ": 1\t\x1b[0m\"'\\ $HOME";
    return config;
  }
};

TEST_F(HostileCredentialsTest, SignInAndTravelOnlyFormEscaped) {
  const auto& account = sandbox().config().account;
  dir_.Write(".env", "GARMIN_DOMAIN=" + sandbox().Domain() +
                         "\nGARMIN_OAUTH_CONSUMER_URL=" + sandbox().ConsumerURL() + "\n");
  const auto& run = Velto({"GARMIN_EMAIL=" + account.email, "GARMIN_PASSWORD=" + account.password});
  EXPECT_EQ(run.exit_status, 0) << run.std_err;
  EXPECT_EQ(Session(), SessionText("Bearer " + sandbox().IssuedAccessTokens().back()));
  const sandbox::Recorded* post = Post();
  ASSERT_NE(post, nullptr);
  EXPECT_THAT(post->body, HasSubstr("&password=" + FormEscape(account.password) +
                                    "&username=" + FormEscape(account.email)));
  EXPECT_THAT(post->body, HasSubstr("p%0D%0AX-Injected%3A+1%09%1B%5B0m%22%27%5C+%24HOME"));
  ExpectOnlyTheSandboxsHosts();
  EXPECT_TRUE(sandbox().Failures().empty());
}

}  // namespace
}  // namespace velto::e2e
