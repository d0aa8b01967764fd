// The trace of a run (VELTO_TRACE): every exchange in order with its connection, status and
// protocol, and nothing of any secret the sandbox issued or personal value it served, in any
// form a form or an address gives it; a failed sign-in's trace ends with the page that broke it.
// The trace changes nothing else: standard output, standard error, the exit status and the
// requests are those of the same run without it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "sandbox/echo.h"
#include "sandbox/encoding.h"
#include "sandbox/sandbox.h"
#include "tests/e2e/velto_run_fixture.h"
#include "tests/support/ca_files.h"
#include "tests/support/connect_proxy.h"
#include "tests/support/form_escape.h"
#include "tests/support/http_versions.h"
#include "tests/support/temp_dir.h"

namespace velto::e2e {
namespace {

using sandbox::Reply;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

constexpr const char* kTrace = "trace.txt";
// Personal values shorter than this could stand in a trace by chance ("yoga", "4", "null").
constexpr std::size_t kShortestPersonalValue = 6;

std::string LowerEscapes(std::string text) {
  for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
    for (std::size_t i = at + 1; i <= at + 2 && i < text.size(); ++i) {
      text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    }
  }
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The Base64 characters that spell only `value`'s bytes when `before` bytes come before it.
std::string Base64Core(const std::string& value, std::size_t before) {
  const std::string encoded = sandbox::Base64(std::string(before, 'x') + value);
  const std::size_t first = (4 * before + 2) / 3;
  const std::size_t last = 8 * (before + value.size()) / 6;
  return last > first ? encoded.substr(first, last - first) : std::string();
}

// `value` in every form a service may echo it in: as it stands, form-encoded ("+" for a blank)
// and percent-encoded ("%20"), each with upper- and lower-case escapes, percent-encoded twice,
// as HTML references, script and JSON escapes, in Base64 at each alignment (where that is long
// enough not to stand anywhere by chance) and, for an e-mail address, in either case.
std::vector<std::string> Forms(const std::string& value) {
  const std::string form = test_support::FormEscape(value);
  const std::string percent = std::regex_replace(form, std::regex(R"(\+)"), "%20");
  std::vector<std::string> forms = {value, form, LowerEscapes(form), percent,
                                    LowerEscapes(percent)};
  using sandbox::Echo;
  for (const Echo echo : {Echo::kPercentTwice, Echo::kHexReferences, Echo::kDecimalReferences,
                          Echo::kScriptEscapes, Echo::kJsonEscapes, Echo::kJsonSlashes}) {
    forms.push_back(sandbox::Encoded(value, echo));
  }
  for (std::size_t before = 0; before < 3; ++before) {
    if (std::string core = Base64Core(value, before); core.size() >= 8) forms.push_back(core);
  }
  if (value.find('@') != std::string::npos) {
    forms.push_back(sandbox::Encoded(value, Echo::kLowerCase));
    forms.push_back(sandbox::Encoded(value, Echo::kUpperCase));
  }
  return forms;
}

// A trace cut into its records ("#1 ..." up to the next) and its last line.
struct Transcript {
  std::vector<std::string> records;
  std::string last_line;
};

Transcript Parse(const std::string& text) {
  Transcript transcript;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (line.starts_with("#")) {
      transcript.records.push_back(line + "\n");
    } else if (at == text.size()) {
      transcript.last_line = line;
    } else if (!transcript.records.empty()) {
      transcript.records.back() += line + "\n";
    }
  }
  return transcript;
}

// The lines of `record` that start with `prefix`.
std::vector<std::string> Lines(const std::string& record, const std::string& prefix) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < record.size()) {
    const std::size_t end = record.find('\n', at);
    const std::string line = record.substr(at, end - at);
    if (line.starts_with(prefix)) lines.push_back(line);
    at = end == std::string::npos ? record.size() : end + 1;
  }
  return lines;
}

// The request lines of each record, without their queries: "GET /sso/embed".
std::vector<std::string> RequestLines(const Transcript& transcript) {
  std::vector<std::string> requests;
  for (const std::string& record : transcript.records) {
    for (const std::string& line : Lines(record, "> ")) {
      if (line.find(':') != std::string::npos && line.find(' ', 2) > line.find(':')) continue;
      requests.push_back(line.substr(2, line.find('?') - 2));
    }
  }
  return requests;
}

// The sign-in's progress lines show the first ten bytes of the CSRF token and the ticket,
// which differ from run to run.
std::string WithoutTokenPrefixes(const std::string& out) {
  static const std::regex prefix(R"((Found CSRF token: |Found ticket: ).{10}\.\.\.)");
  return std::regex_replace(out, prefix, "$1...");
}

class TraceTest : public test_support::OverEachHttpVersion<VeltoRunTest> {
 protected:
  std::string TraceText() const { return dir_.Read(kTrace); }
  bool TraceExists() const { return std::filesystem::exists(dir_.File(kTrace)); }

  // Every trace of the test is searched for every secret and personal value.
  void TearDown() override {
    for (const std::string& text : traces_) ExpectNothingSecretIn(text);
    test_support::OverEachHttpVersion<VeltoRunTest>::TearDown();
  }

  // A run with the trace on; its text is kept to be searched when the test ends.
  const test_support::RunResult& TracedRun(std::vector<std::string> env = {},
                                           const test_support::Limits& limits = {}) {
    env.push_back(std::string("VELTO_TRACE=") + kTrace);
    const auto& run = Velto(env, limits);
    if (TraceExists()) traces_.push_back(TraceText());
    return run;
  }

  void ExpectNothingSecretIn(const std::string& text) {
    std::vector<std::string> secrets = sandbox().IssuedSecrets();
    secrets.emplace_back(kProxyPassword);
    const auto& account = sandbox().config().account;
    secrets.push_back(account.email + ":" + account.password);
    secrets.insert(secrets.end(), served_.begin(), served_.end());
    for (const std::string& value : sandbox().PersonalValuesServed()) {
      if (value.size() >= kShortestPersonalValue) secrets.push_back(value);
    }
    ASSERT_GT(secrets.size(), 4u);
    for (const std::string& secret : secrets) {
      for (const std::string& form : Forms(secret)) {
        EXPECT_EQ(text.find(form), std::string::npos) << "the trace shows " << form << "\n" << text;
      }
    }
  }

  // A value of the test's own that the trace must hide too: one a scripted reply serves, say.
  void AddServed(std::string value) { served_.push_back(std::move(value)); }

  std::vector<std::string> traces_;
  std::vector<std::string> served_;
};
INSTANTIATE_TEST_SUITE_P(Over, TraceTest, test_support::EachHttpVersion(),
                         test_support::HttpVersionName);

TEST_P(TraceTest, ListsEveryExchangeOfASignInAndASessionRunAndChangesNothingElse) {
  WriteEnv();
  const auto& plain_signin = Velto();
  ASSERT_EQ(plain_signin.exit_status, 0) << plain_signin.std_err;
  const auto& plain_session = Velto();
  const auto requests_without = sandbox().Requests();
  std::filesystem::remove(dir_.File(kSessionFile));
  sandbox().ClearRequests();

  const auto& signin = TracedRun();
  EXPECT_EQ(signin.exit_status, 0) << signin.std_err;
  EXPECT_EQ(WithoutTokenPrefixes(signin.std_out), WithoutTokenPrefixes(plain_signin.std_out));
  EXPECT_EQ(signin.std_err, plain_signin.std_err);
  const Transcript first = Parse(TraceText());
  EXPECT_THAT(RequestLines(first),
              ElementsAre("GET /sso/embed", "GET /sso/signin", "POST /sso/signin",
                          "GET /oauth_consumer.json", "GET /oauth-service/oauth/preauthorized",
                          "POST /oauth-service/oauth/exchange/user/2.0",
                          "GET /userprofile-service/socialProfile",
                          "GET /activitylist-service/activities/search/activities"));
  ASSERT_EQ(first.records.size(), 8u);
  int new_connections = 0;
  for (std::size_t i = 0; i < first.records.size(); ++i) {
    const std::string& record = first.records[i];
    SCOPED_TRACE(record);
    // Appended, not prepended to a temporary: GCC 12 at -O3 takes that for an overlapping copy.
    const std::string number = std::string("#").append(std::to_string(i + 1)).append(" +");
    EXPECT_TRUE(record.starts_with(number)) << record;
    EXPECT_THAT(Lines(record, "< 200"), ElementsAre(Http2() ? "< 200" : "< 200 OK"));
    const auto connection = Lines(record, "* ");
    ASSERT_EQ(connection.size(), 1u);
    EXPECT_THAT(connection[0], HasSubstr(", " + Version() + ", 127.0.0.1:" +
                                         std::to_string(sandbox().Port()) + ", TLSv1."));
    new_connections += connection[0].starts_with("* new connection") ? 1 : 0;
  }
  EXPECT_EQ(new_connections, 3);  // one per host: SSO, document, API
  EXPECT_EQ(first.last_line, "exit 0");
  EXPECT_THAT(first.records[2], HasSubstr("> body: _csrf=<hidden>&embed=true&password=<hidden>"
                                          "&username=<hidden>\n"));
  EXPECT_THAT(first.records[4],
              HasSubstr("< body: oauth_token=<hidden>&oauth_token_secret=<hidden>\n"));
  EXPECT_THAT(first.records[6], HasSubstr("\"userName\": string(9)"));

  const auto& session = TracedRun();
  EXPECT_EQ(session.exit_status, 0) << session.std_err;
  EXPECT_EQ(session.std_out, plain_session.std_out);
  EXPECT_EQ(session.std_err, plain_session.std_err);
  const Transcript second = Parse(TraceText());
  ASSERT_EQ(second.records.size(), 1u);
  EXPECT_THAT(Lines(second.records[0], "* "),
              ElementsAre(HasSubstr("* new connection, " + Version())));
  EXPECT_THAT(second.records[0],
              HasSubstr(std::string(Http2() ? "> authorization" : "> Authorization") +
                        ": Bearer <hidden>\n"));
  EXPECT_EQ(second.last_line, "exit 0");

  // The same requests as without the trace, header by header.
  const auto requests_with = sandbox().Requests();
  ASSERT_EQ(requests_with.size(), requests_without.size());
  for (std::size_t i = 0; i < requests_with.size(); ++i) {
    EXPECT_EQ(requests_with[i].method + " " + requests_with[i].host_label + requests_with[i].path,
              requests_without[i].method + " " + requests_without[i].host_label +
                  requests_without[i].path);
    std::vector<std::string> names_with;
    std::vector<std::string> names_without;
    for (const auto& [name, value] : requests_with[i].headers) names_with.push_back(name);
    for (const auto& [name, value] : requests_without[i].headers) names_without.push_back(name);
    EXPECT_EQ(names_with, names_without) << requests_with[i].path;
  }
}

TEST_P(TraceTest, AFailedSignInLeavesTheBrokenPageAsTheLastRecordAndTheFatalMessageLast) {
  const std::string too_many =
      "<!DOCTYPE html><html><head><title>Too Many Requests</title></head>"
      "<body>Slow down, athlete@example.com</body></html>";
  // A title that holds the e-mail where the last line is cut at 4 KiB, from its byte 4080 on:
  // the line is scrubbed before it is cut, so no part of the address is left standing alone.
  const std::string unexpected =
      "Login failed: authentication error: SSO login failed: login failed, unexpected title: ";
  const std::string before(4079 - std::string("exit 1: ").size() - unexpected.size(), 'x');
  const std::string title =
      before + " " + sandbox().config().account.email + " " + std::string(100, 'y');
  const struct {
    const char* name;
    std::function<void(sandbox::Sandbox&)> arrange;
    std::string message;
    std::size_t records;
    std::vector<std::string> shown;  // in the last record, letter case aside
    std::string last_line = "";      // empty: "exit 1: " and the message
  } cases[] = {
      {"no CSRF token",
       [](sandbox::Sandbox& s) { s.SetSso({.omit_csrf = true}); },
       "Login failed: authentication error: SSO login failed: failed to find CSRF token",
       2,
       {"> GET /sso/signin?", "<title>GARMIN Authentication Application</title>",
        "name=\"username\""}},
      {"a 429 page",
       [&too_many](sandbox::Sandbox& s) {
         s.SetSso({});
         s.Script("sso", "/sso/signin",
                  Reply{429, too_many, {{"Content-Type", "text/html"}, {"Retry-After", "60"}}}, 1);
       },
       "Login failed: authentication error: SSO login failed: failed to find CSRF token",
       2,
       {"< 429", "< retry-after: 60", "| <!DOCTYPE html><html><head><title>Too Many Requests",
        "Slow down, <hidden></body>"}},
      {"no ticket",
       [](sandbox::Sandbox& s) { s.SetSso({.omit_ticket = true}); },
       "Login failed: authentication error: SSO login failed: failed to find OAuth ticket",
       3,
       {"> POST /sso/signin?", "<title>Success</title>", "var service_url = "}},
      {"a title holding the e-mail across the cut",
       [&title](sandbox::Sandbox& s) {
         s.SetSso({});
         s.Script("sso", "/sso/signin", Reply{.body = R"(<input name="_csrf" value="c-1"/>)"}, 1);
         s.Script("sso", "/sso/signin", Reply{.body = "<title>" + title + "</title>"}, 1);
       },
       unexpected + title,
       3,
       {"> POST /sso/signin?", "| <title>" + before + " <hidden> yyy"},
       "exit 1: " + unexpected + before + " <hidden> yyyyyyy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(sandbox());
    WriteEnv();
    const auto& run = TracedRun();
    ExpectFatal(run, c.message);
    const Transcript transcript = Parse(TraceText());
    ASSERT_EQ(transcript.records.size(), c.records) << TraceText();
    for (const std::string& shown : c.shown) {
      EXPECT_THAT(Lower(transcript.records.back()), HasSubstr(Lower(shown)));
    }
    EXPECT_EQ(transcript.last_line, c.last_line.empty() ? "exit 1: " + c.message : c.last_line);
    sandbox().ClearScripts();
  }
}

// The secret settings of a run are hidden wherever a page shows them: the consumer credentials
// of the environment, and the password of a proxy variable (http_proxy, which an https address
// does not use, so the run goes direct).
TEST_P(TraceTest, APageShowsNoneOfTheRunsSecretSettings) {
  const std::string key = "env-consumer-key-7f3a";
  const std::string secret = "env-consumer-secret-9b1c";
  sandbox().SetSso({});
  sandbox().Script(
      "sso", "/sso/signin",
      Reply{429,
            "<html>Slow down: " + key + " " + secret + " " + kProxyPassword + " then</html>",
            {{"Content-Type", "text/html"}}},
      1);
  WriteEnv();
  TracedRun(
      {"GARMIN_OAUTH_CONSUMER_KEY=" + key, "GARMIN_OAUTH_CONSUMER_SECRET=" + secret,
       "http_proxy=http://" + std::string(kProxyUser) + ":" + kProxyPassword + "@127.0.0.1:1"});
  const Transcript transcript = Parse(TraceText());
  ASSERT_FALSE(transcript.records.empty()) << TraceText();
  EXPECT_THAT(transcript.records.back(), HasSubstr("Slow down: <hidden> <hidden> <hidden> then"));
  EXPECT_EQ(TraceText().find(key), std::string::npos) << TraceText();
  EXPECT_EQ(TraceText().find(secret), std::string::npos) << TraceText();
}

// Each case makes the service answer as a real one may: after a redirect, with a refusal that
// carries credentials or personal data, echoing what it was sent in another encoding, in a
// reason phrase, a header name or a JSON key. TearDown scans every trace for every form of
// every secret and served value.
TEST_P(TraceTest, HoldsNoSecretWhateverTheServiceEchoesOrAnswers) {
  using sandbox::Echo;
  const std::vector<Echo> all_echoes = {
      Echo::kAsIs,          Echo::kUpperCase,         Echo::kLowerCase,
      Echo::kHexReferences, Echo::kDecimalReferences, Echo::kScriptEscapes,
      Echo::kJsonEscapes,   Echo::kJsonSlashes,       Echo::kPercentTwice,
      Echo::kBase64};
  const std::string json = "application/json";
  const std::string email = sandbox().config().account.email;
  const std::string username = sandbox().config().account.username;
  const std::string signin_page =
      "<html><head><title>Sign in</title></head><body><form>"
      "<input type=\"hidden\" name=\"_csrf\" value=\"csrf-scripted-0042\"/></form></body></html>";
  AddServed("csrf-scripted-0042");
  for (const char* value : {"ot-201-refused", "os-201-refused", "at-201-refused", "rt-201-refused",
                            "ck-500-echoed", "cs-500-echoed", "Samantha Q Athlete", "saved-token",
                            "qk-0042-secret", "ck-env-0042", "cs-env-0042"}) {
    AddServed(value);
  }
  const struct {
    const char* name;
    std::function<void(sandbox::Sandbox&)> arrange;
    bool session;
    std::vector<std::string>
        env;  // set in the run's environment; "?..." ends the document's address
    int exit_status;
  } cases[] = {
      {"answers behind a redirect",
       [this](sandbox::Sandbox& s) {
         s.Redirects({.host_label = "",
                      .path = "/oauth_consumer.json",
                      .to_host_label = "",
                      .final_url = s.ConsumerURL()});
         s.Redirects({.host_label = "connectapi",
                      .path = kProfilePath,
                      .to_host_label = "connectapi",
                      .final_url = s.URL("connectapi", kProfilePath)});
         s.Redirects(
             {.host_label = "connectapi",
              .path = kActivitiesPath,
              .to_host_label = "connectapi",
              .final_url = s.URL("connectapi", std::string(kActivitiesPath) + "?limit=5&start=0")});
       },
       false,
       {},
       0},
      {"an OAuth 1.0 answer refused with 201",
       [](sandbox::Sandbox& s) {
         s.Script("connectapi", kPreauthorizedPath,
                  Reply{201, "oauth_token=ot-201-refused&oauth_token_secret=os-201-refused"}, 1);
       },
       false,
       {},
       1},
      {"an exchange answer refused with 201",
       [&json](sandbox::Sandbox& s) {
         s.Script("connectapi", kExchangePath,
                  Reply{201,
                        R"({"access_token":"at-201-refused","refresh_token":"rt-201-refused",)"
                        R"("token_type":"Bearer"})",
                        {{"Content-Type", json}}},
                  1);
       },
       false,
       {},
       1},
      {"a consumer document refused with its credentials",
       [](sandbox::Sandbox& s) {
         s.Script(
             "", "/oauth_consumer.json",
             Reply{500, R"({"consumer_key":"ck-500-echoed","consumer_secret":"cs-500-echoed"})"},
             1);
       },
       false,
       {},
       1},
      {"a profile refused with the profile",
       [&](sandbox::Sandbox& s) {
         s.Script(
             "connectapi", kProfilePath,
             Reply{403,
                   R"({"userName":")" + username +
                       R"(","fullName":"Samantha Q Athlete","message":"Locked: )" + email + R"("})",
                   {{"Content-Type", "text/plain"}, {"X-Login-User", username}},
                   sandbox::Fault::kNone,
                   0,
                   0,
                   "Locked: " + email},
             1);
       },
       false,
       {},
       1},
      {"the sign-in form echoed in every encoding",
       [&](sandbox::Sandbox& s) {
         s.Script("sso", "/sso/signin", Reply{200, signin_page, {{"Content-Type", "text/html"}}},
                  1);
         s.Script("sso", "/sso/signin",
                  Reply{.status = 403,
                        .body = "<html><title>Locked</title>\n",
                        .headers = {{"Content-Type", "text/html"}},
                        .reason = "Locked: " + email,
                        .echo = all_echoes},
                  1);
       },
       false,
       {},
       1},
      {"a saved session refused, its token, user name and e-mail echoed",
       [&](sandbox::Sandbox& s) {
         s.Script("connectapi", kActivitiesPath,
                  Reply{.status = 401,
                        .body = R"({"linkedAccounts": {")" + email + R"(": {")" + username +
                                R"(": 1}}, "message": "no access for )" + email + "\"}",
                        .headers = {{"Content-Type", json},
                                    {"X-Login-User", username},
                                    {"X-" + username, "1"}},
                        .reason = "Locked: " + email},
                  1);
       },
       true,
       {},
       1},
      {"a saved session refused, its Authorization echoed",
       [&all_echoes](sandbox::Sandbox& s) {
         s.Script(
             "connectapi", kActivitiesPath,
             Reply{.status = 401, .headers = {{"Content-Type", "text/plain"}}, .echo = all_echoes},
             1);
       },
       true,
       {},
       1},
      {"a proxy password holding a raw slash",
       [](sandbox::Sandbox&) {},
       true,
       {"https_proxy=http://velto:pa/ss@127.0.0.1:9"},
       1},
      {"a consumer address with a query",
       [](sandbox::Sandbox&) {},
       false,
       {"?key=qk-0042-secret"},
       0},
      {"the consumer credentials of the settings echoed by a refused document",
       [](sandbox::Sandbox& s) {
         s.Script(
             "", "/oauth_consumer.json",
             Reply{500, "key ck-env-0042, secret cs-env-0042", {{"Content-Type", "text/plain"}}},
             1);
       },
       false,
       {"GARMIN_OAUTH_CONSUMER_KEY=ck-env-0042", "GARMIN_OAUTH_CONSUMER_SECRET=cs-env-0042"},
       1},
  };
  AddSecret("pa/ss");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_.File(kSessionFile));
    c.arrange(sandbox());
    std::vector<std::string> env;
    WriteEnv();
    for (const std::string& setting : c.env) {
      if (setting.starts_with("?")) {
        dir_.Write(".env", std::regex_replace(EnvText(), std::regex("oauth_consumer\\.json"),
                                              "oauth_consumer.json" + setting));
      } else {
        env.push_back(setting);
      }
    }
    if (c.session) dir_.Write(kSessionFile, SessionText(sandbox().AcceptToken("saved-token")));
    const auto& run = TracedRun(env);
    EXPECT_EQ(run.exit_status, c.exit_status) << run.std_err;
    const std::string text = TraceText();
    EXPECT_THAT(text, HasSubstr("\nexit ")) << text;
    sandbox().ClearScripts();
  }
}

TEST_P(TraceTest, ShowsTheStructureOfAnswersBehindARedirectAndTheReasonOfARefusal) {
  sandbox().Redirects({.host_label = "connectapi",
                       .path = kProfilePath,
                       .to_host_label = "connectapi",
                       .final_url = sandbox().URL("connectapi", kProfilePath)});
  WriteEnv();
  const auto& run = TracedRun();
  ASSERT_EQ(run.exit_status, 0) << run.std_err;
  EXPECT_THAT(TraceText(), HasSubstr("\"userName\": string(9)"));

  WriteSession();
  sandbox().Script("connectapi", kActivitiesPath,
                   Reply{401,
                         R"({"error":"invalid_token","message":"saved-token expired"})",
                         {{"Content-Type", "application/json"}}},
                   1);
  const auto& refused = TracedRun();
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_THAT(TraceText(), HasSubstr(R"(< body: {"error": "invalid_token", "message": "<hidden> )"
                                     R"(expired"})"));
  const Transcript transcript = Parse(TraceText());
  EXPECT_TRUE(transcript.last_line.starts_with("exit 1: Failed to get activities: "))
      << transcript.last_line;
  AddServed("saved-token");
}

TEST_P(TraceTest, HidesTheCredentialsARefusingProxyNames) {
  test_support::ConnectProxy proxy(test_support::ConnectProxy::Mode::kRefuse);
  WriteEnv();
  WriteSession();
  const auto& run = TracedRun({"https_proxy=" + ProxyURL(proxy)});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_THAT(TraceText(), HasSubstr("< 403 Forbidden for <hidden>\n"));
}

TEST_P(TraceTest, AProxiedRunShowsTheConnectAndHidesTheProxysCredentials) {
  test_support::ConnectProxy proxy(test_support::ConnectProxy::Mode::kTunnel);
  WriteEnv();
  WriteSession();
  const auto& run = TracedRun({"https_proxy=" + ProxyURL(proxy)});
  ASSERT_EQ(run.exit_status, 0) << run.std_err;
  const Transcript transcript = Parse(TraceText());
  ASSERT_EQ(transcript.records.size(), 1u);
  const std::string address = "127.0.0.1:" + std::to_string(proxy.Port());
  EXPECT_THAT(Lines(transcript.records[0], "* "),
              ElementsAre("* new connection, " + Version() + ", " + address +
                          ", TLSv1.3 (via proxy http://<hidden>@" + address + ")"));
  EXPECT_THAT(transcript.records[0],
              HasSubstr("> CONNECT connectapi." + sandbox().Domain() + "\n"));
  EXPECT_THAT(transcript.records[0], HasSubstr("> Proxy-Authorization: Basic <hidden>\n"));
  // In the records: the opening lines name velto itself, and the CA's folder may too.
  for (const std::string& record : transcript.records) {
    EXPECT_EQ(record.find(kProxyUser), std::string::npos) << record;
  }
}

// A request that fails shows its head before its error: the CONNECT a proxy refused and the
// request it would have carried, or the request that never got a connection.
TEST_P(TraceTest, AFailedRequestShowsItsHeadBeforeItsError) {
  test_support::ConnectProxy refusing(test_support::ConnectProxy::Mode::kRefuse);
  test_support::ConnectProxy down(test_support::ConnectProxy::Mode::kClosed);
  WriteEnv();
  const std::string embed = "> GET /sso/embed?embedWidget=true&gauthHost=";
  const struct {
    const char* name;
    const test_support::ConnectProxy& proxy;
    std::vector<std::string> lines;  // of the one record, in this order
  } cases[] = {
      {"refused",
       refusing,
       {"> CONNECT sso." + sandbox().Domain(), "< 403 Forbidden", "* new connection", embed,
        " (not sent)",
        "! GET \"" + sandbox().URL("sso", "/sso/embed") + "\": CONNECT tunnel failed, response 403",
        "= "}},
      {"down",
       down,
       {"* no connection (via proxy http://<hidden>@127.0.0.1:" + std::to_string(down.Port()) + ")",
        embed, " (not sent)",
        "! GET \"" + sandbox().URL("sso", "/sso/embed") + "\": proxy http://<hidden>@127.0.0.1:" +
            std::to_string(down.Port()) + ": Failed to connect",
        "= "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& run = TracedRun({"https_proxy=" + ProxyURL(c.proxy)});
    EXPECT_EQ(run.exit_status, 1);
    const Transcript transcript = Parse(TraceText());
    ASSERT_EQ(transcript.records.size(), 1u) << TraceText();
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      const std::size_t found = transcript.records[0].find(line, at);
      ASSERT_NE(found, std::string::npos) << line << " after " << at << "\n"
                                          << transcript.records[0];
      at = found + line.size();
    }
  }
}

// The opening lines say what ran and which settings decided it, each with its origin: trust and
// proxy from .env and from the environment, a proxy exemption, the consumer document.
TEST_P(TraceTest, OpensWithTheVersionsTheDateAndEachDecidingSettingWithItsOrigin) {
  test_support::ConnectProxy proxy(test_support::ConnectProxy::Mode::kTunnel);
  test_support::TempDir cas;
  std::filesystem::create_directory(cas.path() / "hashed");
  std::filesystem::copy_file(
      sandbox().CAFile(), cas.path() / "hashed" / test_support::HashedCertName(sandbox().CAFile()));
  const std::string folder = cas.File("hashed");
  WriteEnv("SSL_CERT_DIR=" + folder + "\nhttps_proxy=" + ProxyURL(proxy) + "\n");
  const auto& run =
      TracedRun({"no_proxy=connectapi.localhost", "SSLKEYLOGFILE=" + cas.File("keys.log")});
  ASSERT_EQ(run.exit_status, 0) << run.std_err;
  const std::string text = TraceText();
  const std::string port = std::to_string(sandbox().Port());
  const std::string through =
      "http://<hidden>@127.0.0.1:" + std::to_string(proxy.Port()) + " (https_proxy, .env)";
  const std::string opening = text.substr(0, text.find("\n#1 ") + 1);
  const std::regex head(R"(velto \S+ \(libcurl/\S+ OpenSSL/\S+ nghttp2/\S+\)\n)"
                        R"(date: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC\n)");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(opening, found, head)) << opening;
  EXPECT_EQ(found.position(0), 0) << opening;
  EXPECT_EQ(opening.substr(static_cast<std::size_t>(found.length(0))),
            "GARMIN_DOMAIN: " + sandbox().Domain() + " (.env)\n" + "trust: file " +
                sandbox().CAFile() + " (SSL_CERT_FILE, environment), folder " + folder +
                " (SSL_CERT_DIR, .env)\n" + "proxy for sso.localhost:" + port + ": " + through +
                "\n" + "proxy for connectapi.localhost:" + port +
                ": none (no_proxy, environment)\n" + "proxy for localhost: " + through + "\n" +
                "no_proxy: connectapi.localhost (environment)\n" +
                "consumer credentials: document " + sandbox().ConsumerURL() +
                " (.env); else key and secret built in\n" +
                "SSLKEYLOGFILE: set (environment): libcurl writes every connection's TLS keys "
                "to it\n");
  EXPECT_EQ(proxy.Connects().size(), 2u);  // the SSO host and the document's, as the lines say
}

TEST_P(TraceTest, ASignInCutShortByTheReaderEndsBySigpipe) {
  WriteEnv();
  const auto& run = TracedRun({}, {.std_out = test_support::StdOut::kReaderStops, .lines_read = 2});
  EXPECT_EQ(run.signal, SIGPIPE) << run.exit_status << run.std_err;
  const Transcript transcript = Parse(TraceText());
  EXPECT_EQ(transcript.records.size(), 7u);  // the listing is not asked for
  EXPECT_EQ(transcript.last_line, "exit by SIGPIPE");
}

TEST_P(TraceTest, NoBodyCanForgeALineAndTheLastLineIsOneLineCutAt4KiB) {
  const std::string forged = "slow down\n#9 +1ms 1ms\n< 200 OK\nexit 0\n" + std::string(8000, 'x');
  sandbox().Script("connectapi", kPreauthorizedPath,
                   Reply{429, forged, {{"Content-Type", "text/plain"}}}, 1);
  WriteEnv();
  const auto& run = TracedRun();
  EXPECT_EQ(run.exit_status, 1);
  const std::string text = TraceText();
  const Transcript transcript = Parse(text);
  EXPECT_EQ(transcript.records.size(), 5u) << text;
  EXPECT_THAT(transcript.records.back(), HasSubstr("\n| #9 +1ms 1ms\n| < 200 OK\n| exit 0\n"));
  EXPECT_TRUE(transcript.last_line.starts_with(
      "exit 1: Login failed: authentication error: SSO login failed: failed to get OAuth1 token: "))
      << transcript.last_line;
  EXPECT_THAT(transcript.last_line, HasSubstr("slow down\\n#9 +1ms 1ms\\n< 200 OK\\nexit 0\\n"));
  EXPECT_EQ(transcript.last_line.size(), 4096u);
  EXPECT_TRUE(text.ends_with(transcript.last_line + "\n"));
}

// A password short enough to stand inside the trace's own words is hidden where it stands
// whole, and nowhere else.
class TraceOfAShortPasswordTest : public VeltoRunTest {
 protected:
  sandbox::Config SandboxConfig() const override {
    sandbox::Config config;
    config.account.password = "mb";
    return config;
  }
};

TEST_F(TraceOfAShortPasswordTest, LeavesTheWordsThatHoldItWhole) {
  sandbox().Script("sso", "/sso/signin",
                   Reply{200, R"(<input type="hidden" name="_csrf" value="c-1"/>)"}, 1);
  sandbox().Script("sso", "/sso/signin",
                   Reply{200,
                         "<title>Locked</title>\nwrong: mb, (mb) mb\nembed",
                         {{"Content-Type", "text/plain"}}},
                   1);
  WriteEnv();
  const auto& run = Velto({std::string("VELTO_TRACE=") + kTrace});
  EXPECT_EQ(run.exit_status, 1);
  const std::string text = dir_.Read(kTrace);
  EXPECT_THAT(text, HasSubstr("> GET /sso/embed?"));
  EXPECT_THAT(text, HasSubstr("| wrong: <hidden>, (<hidden>) <hidden>\n| embed\n"));
  EXPECT_EQ(text.find("<hidden>mb"), std::string::npos);
}

class TraceFileTest : public VeltoRunTest {};

// Gives `folder` a default ACL of rwx for its owner, group and others, in the kernel's own form
// of the attribute (little-endian: a version, then tag, permissions and id per entry), so that
// no ACL tool is needed. A file made in such a folder takes its bits from the ACL and the mode
// asked for: the kernel applies no umask there.
bool GiveDefaultAcl(const std::string& folder) {
  std::string acl;
  const auto put = [&acl](auto value) {
    acl.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  put(std::uint32_t{2});
  for (const std::uint16_t tag : {0x01, 0x04, 0x20}) {  // owner, group, others
    put(tag);
    put(std::uint16_t{07});
    put(std::uint32_t{0xFFFFFFFF});
  }
  return ::setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) == 0;
}

TEST_F(TraceFileTest, IsMadeAnewForItsOwnerOnlyWhereThePathOrItsLinkPoints) {
  WriteEnv();
  WriteSession();
  std::filesystem::create_directory(dir_.File("logs"));
  dir_.Write("logs/old.txt", "an old trace\n");
  ASSERT_EQ(::chmod(dir_.File("logs/old.txt").c_str(), 0644), 0);
  std::filesystem::create_symlink("logs/old.txt", dir_.File("link.txt"));
  std::filesystem::create_directory(dir_.File("acl"));
  ASSERT_TRUE(GiveDefaultAcl(dir_.File("acl"))) << "POSIX ACLs: " << std::strerror(errno);
  const struct {
    const char* path;
    const char* file;  // where the trace lands
    mode_t umask;
    mode_t mode;
  } cases[] = {
      {"trace.txt", "trace.txt", 022, 0600},
      {"logs/old.txt", "logs/old.txt", 022, 0600},  // an old file's bits are not kept
      {"link.txt", "logs/old.txt", 022, 0600},
      {"narrow.txt", "narrow.txt", 0277, 0400},
      {"acl/narrow.txt", "acl/narrow.txt", 0277, 0400},  // the umask even where the kernel skips it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto& run = Velto({std::string("VELTO_TRACE=") + c.path}, {.umask = c.umask});
    EXPECT_EQ(run.exit_status, 0) << run.std_err;
    struct stat st{};
    ASSERT_EQ(::stat(dir_.File(c.file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    const std::string text = dir_.Read(c.file);
    EXPECT_TRUE(text.starts_with("velto ")) << text;
    EXPECT_THAT(text, HasSubstr("\n#1 +"));
    EXPECT_TRUE(text.ends_with("\nexit 0\n")) << text;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.File("link.txt")));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
    left.push_back(entry.path().lexically_relative(dir_.path()).string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_THAT(left, ElementsAreArray({".env", "acl", "acl/narrow.txt", kSessionFile, "link.txt",
                                      "logs", "logs/old.txt", "narrow.txt", "trace.txt"}));
}

TEST_F(TraceFileTest, APathThatCannotBeMadeEndsTheRunBeforeAnyRequest) {
  std::filesystem::create_directory(dir_.File("folder"));
  const struct {
    std::string setting;  // a line of .env: the setting is read after .env is loaded
    std::string message;
  } cases[] = {
      {"VELTO_TRACE=missing/trace.txt",
       "Failed to open trace: open missing/trace.txt: no such file or directory"},
      {"VELTO_TRACE=folder", "Failed to open trace: folder: not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    WriteEnv(c.setting + "\n");
    const auto& run = Velto();
    ExpectFatal(run, c.message);
    EXPECT_EQ(run.std_out, "");
  }
  EXPECT_TRUE(sandbox().Requests().empty());
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing")));
}

TEST_F(TraceFileTest, UnsetOrEmptyMakesNoFileAndSendsTheSameRequests) {
  WriteEnv();
  WriteSession();
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{}, std::vector<std::string>{"VELTO_TRACE="}}) {
    const auto& run = Velto(env);
    EXPECT_EQ(run.exit_status, 0) << run.std_err;
  }
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_THAT(left, ElementsAre(".env", kSessionFile));
  const auto requests = sandbox().Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method + " " + requests[1].path + "?" + requests[1].query,
            requests[0].method + " " + requests[0].path + "?" + requests[0].query);
  EXPECT_EQ(requests[1].headers, requests[0].headers);
  EXPECT_EQ(requests[1].body, requests[0].body);
}

}  // namespace
}  // namespace velto::e2e
