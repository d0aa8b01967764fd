// The built velto binary, run in a fresh folder against the sandbox: standard output,
// standard error, the exit status and the session file, byte for byte. Sign-in, session reuse,
// refusals and redirects run over HTTP/1.1 and over HTTP/2 alike.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "sandbox/sandbox.h"
#include "tests/e2e/velto_run_fixture.h"
#include "tests/support/http_versions.h"
#include "tests/support/process.h"

namespace velto::e2e {
namespace {

using sandbox::Reply;
using ::testing::HasSubstr;
using ::testing::Optional;

// Every run is searched for the secrets of the sign-in when the test ends (VeltoRunTest).
class RunTest : public VeltoRunTest {};

// The same, once over each HTTP version.
class RunOverEachHttpVersionTest : public test_support::OverEachHttpVersion<RunTest> {};
// Tests defined further down are included too, since GoogleTest expands the suites only when it
// starts up, after every TEST_P has been registered.
INSTANTIATE_TEST_SUITE_P(Over, RunOverEachHttpVersionTest, test_support::EachHttpVersion(),
                         test_support::HttpVersionName);

// The listing expected for the sandbox's default activities, used by several tests, with the blank
// line that sets it off from the progress text. The yoga entry has neither distance nor duration,
// so both lines are missing, while "0.00 km" and "0s" on the ride stand for small values that are
// not zero. The name is spelled in UTF-8 bytes; the blank after \xa9 also ends the escape, which a
// hex digit would prolong.
const char* const kListing =
    "\n=== Recent Activities ===\n"
    "1. Morning Run\n   Type: running\n   Date: 2024-05-01 07:30:00\n"
    "   Distance: 10.01 km\n   Duration: 59m59s\n\n"
    "2. Caf\xc3\xa9 Ride\n   Type: cycling\n   Date: 2024-04-30 17:05:00\n"
    "   Distance: 0.00 km\n   Duration: 0s\n\n"
    "3. Lap Swim\n   Type: lap_swimming\n   Date: 2024-04-29 06:15:00\n"
    "   Distance: 0.38 km\n   Duration: 1h0m0s\n\n"
    "4. Evening Yoga\n   Type: yoga\n   Date: 2024-04-28 20:00:00\n\n"
    "5. Track Intervals\n   Type: running\n   Date: 2024-04-27 18:30:00\n"
    "   Distance: 0.12 km\n   Duration: 1h0m0s\n\n";

TEST_P(RunOverEachHttpVersionTest, TheFirstRunSignsInAndTheSecondReusesTheSession) {
  WriteEnv();
  const auto first = Velto();
  // An ASSERT, because the lines below call back() on lists that a failed sign-in could leave
  // empty.
  ASSERT_EQ(first.exit_status, 0) << first.std_err;
  const std::string csrf = sandbox().LastCsrfToken();
  const std::string ticket = sandbox().IssuedTickets().back();
  const std::string access = sandbox().IssuedAccessTokens().back();
  // The CSRF token and the ticket are issued during the run, so the expected text takes them from
  // the sandbox. Only their first ten characters may be printed, and the access token is not
  // printed at all, only its type.
  EXPECT_EQ(first.std_out,
            "No existing session found, logging in with credentials from .env...\n"
            "Logging in to Garmin Connect (" +
                sandbox().Domain() +
                ") using SSO flow...\n"
                "Initializing SSO session...\nGetting signin page...\n"
                "Found CSRF token: " +
                csrf.substr(0, 10) +
                "...\n"
                "Submitting login credentials...\nLogin response title: Success\n"
                "Extracting OAuth ticket...\nFound ticket: " +
                ticket.substr(0, 10) +
                "...\n"
                "Got OAuth1 token\nGot OAuth2 token: Bearer\n" +
                kListing);
  EXPECT_EQ(first.std_err, "");
  // Compared byte for byte: two-space indent, this order of the fields and no newline after the
  // closing brace.
  EXPECT_EQ(dir_.Read(kSessionFile),
            "{\n  \"domain\": \"" + sandbox().Domain() +
                "\",\n  \"username\": \"athlete42\",\n  \"auth_token\": \"Bearer " + access +
                "\"\n}");
  struct stat st{};
  ASSERT_EQ(::stat(dir_.File(kSessionFile).c_str(), &st), 0);
  // The file holds a bearer token, so no permission bit may be set for the group or for others:
  // 0600 & 077 is 0, while 0644 & 077 is 044 and would fail.
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_EQ(sandbox().Requests().size(), 8u);
  EXPECT_EQ(sandbox().Connections(), 3u);  // one per host: document, SSO, API

  // The counts below must be the second run's alone. The connection count starts again as well: 3
  // above, 1 after the reuse.
  sandbox().ClearRequests();
  const auto second = Velto();
  ASSERT_EQ(second.exit_status, 0) << second.std_err;
  EXPECT_EQ(second.std_out, std::string("Loaded existing session\n") + kListing);
  EXPECT_EQ(second.std_err, "");
  // The ASSERT also guards the index on the next line.
  ASSERT_EQ(sandbox().Requests().size(), 1u);
  EXPECT_EQ(sandbox().Requests()[0].path, kActivitiesPath);
  EXPECT_EQ(sandbox().Connections(), 1u);
}

// Distances come in metres and durations in seconds. A value of zero or below leaves its line out,
// while a small positive one is still shown, even if it displays as zero.
TEST_F(RunTest, TheListingRoundsDistancesAndTruncatesDurations) {
  WriteEnv();
  WriteSession();
  // 4 m is 0.004 km and shows as 0.00. 125 m is 0.125 km, exactly halfway, and shows as 0.12.
  // 3599.9 s is cut to 59m59s, not rounded up to an hour. 90000 s is 25h0m0s, since hours do not
  // turn into days. A distance of -1 gives no line, and a null activityType gives an empty type.
  sandbox().SetActivitiesJSON(
      R"([{"activityName":"four","activityType":{"typeKey":"a"},"startTimeLocal":"d1","distance":4,"duration":0.4},)"
      R"({"activityName":"","activityType":{"typeKey":""},"startTimeLocal":"","distance":125,"duration":3599.9},)"
      R"({"activityName":"neg","activityType":{"typeKey":"b"},"startTimeLocal":"d3","distance":-1,"duration":90000},)"
      R"({"activityName":"zero","activityType":null,"startTimeLocal":"d4","distance":0,"duration":0}])");
  const auto run = Velto();
  ASSERT_EQ(run.exit_status, 0) << run.std_err;
  EXPECT_EQ(run.std_out,
            "Loaded existing session\n\n=== Recent Activities ===\n"
            "1. four\n   Type: a\n   Date: d1\n   Distance: 0.00 km\n   Duration: 0s\n\n"
            "2. \n   Type: \n   Date: \n   Distance: 0.12 km\n   Duration: 59m59s\n\n"
            "3. neg\n   Type: b\n   Date: d3\n   Duration: 25h0m0s\n\n"
            "4. zero\n   Type: \n   Date: d4\n\n");

  // The session file is still there, so this run too goes straight to the listing; with no
  // activities only the heading is left.
  sandbox().SetActivitiesJSON("[]");
  const auto empty = Velto();
  EXPECT_EQ(empty.std_out, "Loaded existing session\n\n=== Recent Activities ===\n");
}

TEST_F(RunTest, CredentialFailuresEndTheRunBeforeAnyRequest) {
  // Variables in the environment do not make up for a missing .env, yet they win over the file
  // once it is there, even with an empty value, which counts as not found. In the malformed case
  // both credentials stand before the broken line, and the file is still rejected as a whole.
  const struct {
    const char* name;
    std::optional<std::string> env_file;  // none: no .env
    std::vector<std::string> env;
    std::string message;
  } cases[] = {
      {"no .env",
       std::nullopt,
       {"GARMIN_EMAIL=a@b.c", "GARMIN_PASSWORD=x"},
       "Failed to load credentials: error loading .env file: open .env: no such file or directory"},
      {"empty .env", "", {}, "Failed to load credentials: GARMIN_EMAIL not found in .env file"},
      {"no password",
       "GARMIN_EMAIL=a@b.c\n",
       {},
       "Failed to load credentials: GARMIN_PASSWORD not found in .env file"},
      {"environment wins, even empty",
       "GARMIN_EMAIL=a@b.c\nGARMIN_PASSWORD=x\n",
       {"GARMIN_EMAIL="},
       "Failed to load credentials: GARMIN_EMAIL not found in .env file"},
      {"malformed",
       "GARMIN_EMAIL=a@b.c\nGARMIN_PASSWORD=x\nBROKEN\n",
       {},
       "Failed to load credentials: error loading .env file: unexpected character \"\\n\" in "
       "variable name"},
  };
  for (const auto& c : cases) {
    // The .env of the case before must go first, or the case that needs none would find it.
    std::filesystem::remove(dir_.File(".env"));
    if (c.env_file) dir_.Write(".env", *c.env_file);
    const auto run = Velto(c.env);
    SCOPED_TRACE(c.name);
    ExpectFatal(run, c.message);
    EXPECT_EQ(run.std_out, "");
  }
  // Nothing clears the list between the cases, so one check after the loop covers them all.
  EXPECT_TRUE(sandbox().Requests().empty());
}

// --help and --version answer before .env is read (its VELTO_TRACE would make a trace) and
// send nothing; any other argument is ignored and the run goes on as without it.
TEST_F(RunTest, HelpAndVersionReadNothingAndSendNothingAndOtherArgumentsAreIgnored) {
  WriteEnv("VELTO_TRACE=trace.txt\n");
  // regex_match must match the whole output, so nothing may come before or after the version line.
  // Versions of OpenSSL and nghttp2 need only begin with a digit, which leaves room for a suffix.
  const std::regex version(std::string("velto ") + VELTO_VERSION +
                           R"( \(libcurl/\d+\.\d+\.\d+ OpenSSL/\d\S* nghttp2/\d\S*\)\n)");
  const struct {
    std::vector<std::string> args;
    bool help;  // else the version
  } cases[] = {
      {{"--help"}, true},
      {{"--version"}, false},
      {{"list", "--version", "--help"}, false},  // the first of the two counts
  };
  for (const auto& c : cases) {
    // The label is the last argument, so the third case appears as "--help" although it expects
    // the version.
    SCOPED_TRACE(c.args.back());
    const auto& run = VeltoWith(c.args);
    EXPECT_EQ(run.exit_status, 0) << run.std_err;
    EXPECT_EQ(run.std_err, "");
    if (c.help) {
      EXPECT_THAT(run.std_out, ::testing::StartsWith("Usage: velto [--help | --version]\n"));
      EXPECT_THAT(run.std_out, HasSubstr("velto(1)"));
    } else {
      EXPECT_TRUE(std::regex_match(run.std_out, version)) << run.std_out;
    }
  }
  EXPECT_TRUE(sandbox().Requests().empty());
  EXPECT_FALSE(std::filesystem::exists(dir_.File("trace.txt")));
  EXPECT_EQ(Session(), std::nullopt);

  // The counterpart of the checks above: with the same .env an ordinary run does write the trace,
  // so its absence there shows that the file was not read.
  const auto& plain = VeltoWith({"list"});
  EXPECT_EQ(plain.exit_status, 0) << plain.std_err;
  EXPECT_THAT(plain.std_out, HasSubstr(kListing));
  EXPECT_EQ(sandbox().Requests().size(), 8u);
  EXPECT_TRUE(std::filesystem::exists(dir_.File("trace.txt")));
  EXPECT_NE(Session(), std::nullopt);
}

TEST_P(RunOverEachHttpVersionTest, ASignInFailureIsFatalAndWritesNoSession) {
  // `arrange` sets up the sandbox just before the run. The cases share one sandbox, so each sets
  // the SSO options anew and does not inherit those of the case before.
  const struct {
    const char* name;
    std::function<void(sandbox::Sandbox&)> arrange;
    std::string message;
  } cases[] = {
      {"no CSRF field", [](sandbox::Sandbox& s) { s.SetSso({.omit_csrf = true}); },
       "Login failed: authentication error: SSO login failed: failed to find CSRF token"},
      {"wrong password", [](sandbox::Sandbox& s) { s.SetSso({}); },
       "Login failed: authentication error: SSO login failed: login failed, unexpected title: "
       "GARMIN Authentication Application"},
      {"MFA", [](sandbox::Sandbox& s) { s.SetSso({.title = "MFA"}); },
       "Login failed: authentication error: MFA required - not implemented yet"},
      {"profile refused",
       [](sandbox::Sandbox& s) {
         // Back to the default options, since the MFA title of the previous case would stop the
         // run before it reached the profile.
         s.SetSso({});
         s.Script("connectapi", kProfilePath, Reply{500, "oops", {}}, 1);
       },
       "Login failed: authentication error: Failed to get user profile after login: HTTP error "
       "(500): oops"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(sandbox());
    // The .env is written again for each case, so the wrong password stays in its own case and the
    // later ones sign in with the right one.
    WriteEnv(std::string(c.name) == "wrong password" ? "GARMIN_PASSWORD=wrong\n" : "");
    const auto run = Velto();
    ExpectFatal(run, c.message);
    // This holds for the refused profile too, where the login itself had succeeded: a session is
    // saved only once the profile is known.
    EXPECT_EQ(Session(), std::nullopt);
  }
}

TEST_F(RunTest, AStaleSessionEndsTheRunAtTheActivityRequestWithoutSigningIn) {
  WriteEnv();
  // The domain matches the sandbox, so the session is accepted as it stands. The token is one the
  // sandbox never issued, and that shows only when the API answers 401.
  dir_.Write(kSessionFile, "{\"domain\":\"" + sandbox().Domain() +
                               "\",\"username\":\"u\",\"auth_token\":\"Bearer old\"}");
  const auto run = Velto();
  EXPECT_EQ(run.std_out, "Loaded existing session\n");
  ExpectFatal(run, R"(Failed to get activities: HTTP error (401): {"message":"invalid token"})");
  EXPECT_TRUE(sandbox().RequestsTo("sso").empty());
}

TEST_P(RunOverEachHttpVersionTest, AnApiRefusalEndsTheRunWithItsStatusAndBody) {
  const std::string refused =
      "Login failed: authentication error: Failed to get user profile "
      "after login: HTTP error ";
  // The message ends with the body exactly as sent, so an empty body leaves it ending in "(401):
  // ". A 302 without a Location cannot be followed and is reported like any other refusal.
  const struct {
    const char* name;
    bool session;  // a session run, else a first run
    std::string path;
    Reply reply;
    std::string message;
  } cases[] = {
      {"401 with a body", true, kActivitiesPath, Reply{401, "token expired", {}},
       "Failed to get activities: HTTP error (401): token expired"},
      {"401 without a body", true, kActivitiesPath, Reply{401, "", {}},
       "Failed to get activities: HTTP error (401): "},
      {"500", true, kActivitiesPath, Reply{500, "{\"message\":\"oops\"}", {}},
       "Failed to get activities: HTTP error (500): {\"message\":\"oops\"}"},
      {"302 without Location", true, kActivitiesPath, Reply{302, "moved", {}},
       "Failed to get activities: HTTP error (302): moved"},
      {"profile 401 without a body", false, kProfilePath, Reply{401, "", {}}, refused + "(401): "},
      {"profile 302 without Location", false, kProfilePath,
       Reply{302, "", {{"Content-Type", "text/plain"}}}, refused + "(302): "},
  };
  WriteEnv();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_.File(kSessionFile));
    // A session run reaches the API first with the activities request, a first run with the
    // profile. This flag therefore has to agree with the path that the case scripts.
    if (c.session) WriteSession();
    sandbox().Script("connectapi", c.path, c.reply, 1);
    const auto run = Velto();
    ExpectFatal(run, c.message);
    // A refusal does not touch a session that was there before, not even a 401, and a sign-in that
    // fails at the profile leaves none.
    EXPECT_EQ(Session().has_value(), c.session);
  }
}

TEST_P(RunOverEachHttpVersionTest, ARedirectChainIsFollowedToTheListing) {
  WriteEnv();
  WriteSession();
  const std::string list = std::string(kActivitiesPath) + "?limit=5&start=0";
  // Three hops mean three redirects: the first request, /hop/1 and /hop/2 are each answered with
  // one, and the last leads to the real listing, four requests in all.
  sandbox().Redirects({.host_label = "connectapi",
                       .path = kActivitiesPath,
                       .hops = 3,
                       .to_host_label = "connectapi",
                       .final_url = sandbox().URL("connectapi", list)});
  const auto run = Velto();
  ASSERT_EQ(run.exit_status, 0) << run.std_err;
  EXPECT_EQ(run.std_out, std::string("Loaded existing session\n") + kListing);
  const auto hops = sandbox().RequestsTo("connectapi");
  ASSERT_EQ(hops.size(), 4u);
  EXPECT_EQ(hops[1].path, std::string(kActivitiesPath) + "/hop/1");
  EXPECT_EQ(hops[2].path, std::string(kActivitiesPath) + "/hop/2");
  // The sandbox keeps path and query apart, so they are joined again to compare with the final
  // URL.
  EXPECT_EQ(hops[3].path + "?" + hops[3].query, list);
  // All the hops stay on the API host, so the token of the saved session must go with each of
  // them.
  for (const auto& hop : hops) EXPECT_EQ(hop.Header("Authorization"), "Bearer saved-token");
  EXPECT_EQ(sandbox().Connections(), 1u);
}

TEST_F(RunTest, ASessionThatCannotBeSavedIsReportedAndTheRunGoesOn) {
  WriteEnv();
  // A folder under the session file's name makes the save fail whoever runs the test, root
  // included, which permission bits would not.
  std::filesystem::create_directory(dir_.File(kSessionFile));
  const auto run = Velto();
  EXPECT_EQ(run.exit_status, 0) << run.std_err;
  // The message goes to standard output, right after the token line. The cause that follows it is
  // left open here.
  EXPECT_THAT(run.std_out, HasSubstr("Got OAuth2 token: Bearer\nFailed to save session: I/O error: "
                                     "Failed to write session file: "));
  EXPECT_THAT(run.std_out, ::testing::EndsWith(kListing));
  EXPECT_EQ(run.std_err, "");
}

// Output that cannot be written is a failure of the run, found at its end: the sign-in and
// the session save happen as before. A reader that has gone ends the run by SIGPIPE, unless
// the caller ignored or blocked SIGPIPE: then the closed pipe is a write error like any other.
TEST_F(RunTest, StandardOutputThatCannotBeWrittenFailsTheRunAtItsEnd) {
  using test_support::Sigpipe;
  using test_support::StdOut;
  WriteEnv();
  constexpr const char* kFull = "write error: no space left on device";
  constexpr const char* kBrokenPipe = "write error: broken pipe";
  const struct {
    const char* name;
    bool session;  // a saved session to reuse
    StdOut std_out;
    Sigpipe sigpipe;
    const char* fatal;  // the fatal message; null: the run ends by SIGPIPE
  } cases[] = {
      {"a sign-in onto a full device", false, StdOut::kFull, Sigpipe::kDefault, kFull},
      {"a saved session onto a full device", true, StdOut::kFull, Sigpipe::kDefault, kFull},
      {"a saved session to a reader that has gone", true, StdOut::kReaderGone, Sigpipe::kDefault,
       nullptr},
      {"a reader gone while the caller ignores SIGPIPE", true, StdOut::kReaderGone,
       Sigpipe::kIgnored, kBrokenPipe},
      {"a reader gone while the caller blocks SIGPIPE", true, StdOut::kReaderGone,
       Sigpipe::kBlocked, kBrokenPipe},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a session or with a freshly written one, so a file saved by the
    // case before cannot turn the sign-in into a reuse.
    std::filesystem::remove(dir_.File(kSessionFile));
    if (c.session) WriteSession();
    sandbox().ClearRequests();
    const auto run = Velto({}, {.std_out = c.std_out, .sigpipe = c.sigpipe});
    // A fatal error is an exit with a message, while SIGPIPE ends the process with nothing on
    // standard error; the two outcomes need different checks.
    if (c.fatal != nullptr) {
      ExpectFatal(run, c.fatal);
    } else {
      EXPECT_EQ(run.signal, SIGPIPE);
      EXPECT_EQ(run.std_err, "");
    }
    EXPECT_EQ(sandbox().RequestsTo("connectapi", kActivitiesPath).size(), 1u);
    // Present in every case, whether this run saved it or the test wrote it beforehand.
    ASSERT_TRUE(Session().has_value());
    // After a sign-in the file must hold the token just issued, which shows that the save was not
    // lost along with the output.
    if (!c.session) {
      EXPECT_THAT(Session(),
                  Optional(HasSubstr("Bearer " + sandbox().IssuedAccessTokens().back())));
    }
  }
}

// A reader that stops early (`velto | head -2`) costs no sign-in: the session is saved, the
// listing is not asked for, and the run still ends by SIGPIPE with nothing on standard error.
TEST_F(RunTest, AReaderThatStopsEarlyLosesNoSignIn) {
  WriteEnv();
  // The reader takes two lines and goes, so the captured output below ends after the second
  // progress line although the sign-in continues.
  const auto& first = Velto({}, {.std_out = test_support::StdOut::kReaderStops, .lines_read = 2});
  EXPECT_EQ(first.signal, SIGPIPE) << first.exit_status << first.std_err;
  EXPECT_EQ(first.std_err, "");
  EXPECT_EQ(first.std_out,
            "No existing session found, logging in with credentials from .env...\n"
            "Logging in to Garmin Connect (" +
                sandbox().Domain() + ") using SSO flow...\n");
  // Guards the back() on the next line, and shows that the sign-in went on to its token after the
  // reader had left.
  ASSERT_FALSE(sandbox().IssuedAccessTokens().empty());
  EXPECT_EQ(Session(), SessionText("Bearer " + sandbox().IssuedAccessTokens().back()));
  EXPECT_TRUE(sandbox().RequestsTo("connectapi", kActivitiesPath).empty());

  // The saved session is usable as well as present: the next run loads it and prints the full
  // listing without signing in.
  const auto& next = Velto();
  EXPECT_EQ(next.exit_status, 0) << next.std_err;
  EXPECT_EQ(next.std_out, std::string("Loaded existing session\n") + kListing);
}

}  // namespace
}  // namespace velto::e2e
