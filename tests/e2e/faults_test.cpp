// Faults of the service, scripted in the sandbox, met by whole runs of the binary: bodies that
// break off (over HTTP/1.1 and over HTTP/2), huge bodies, invalid UTF-8 in every JSON text,
// redirect loops on every host, certificates that must be refused and a server that never
// answers. Where the run ends it ends with status 1 and one exact fatal line, and the session
// file is as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/sandbox.h"
#include "tests/e2e/velto_run_fixture.h"
#include "tests/support/http_versions.h"

namespace velto::e2e {
namespace {

using sandbox::Fault;
using sandbox::Reply;
using ::testing::HasSubstr;

// A scripted answer to one host label and path.
struct Scripted {
  // "sso" or "connectapi", or empty for the host that serves the consumer document.
  std::string label;
  std::string path;
  Reply reply;
};

// Shared steps of the tests below: script the sandbox's answers, run the binary with Velto(), then
// compare its fatal line and the session file. Requests without a script get the sandbox's normal
// answers, so a test scripts only the step it wants to break.
class FaultsTest : public VeltoRunTest {
 protected:
  // Old scripts go first, since a run that ended early may not have used all of its own. Each
  // script answers one request, and two for the same path are used in the order given: a good
  // sign-in page for the GET, then a broken answer for the POST.
  void Arrange(const std::vector<Scripted>& scripts) {
    sandbox().ClearScripts();
    for (const auto& s : scripts) sandbox().Script(s.label, s.path, s.reply, 1);
  }
  // "GET "https://<label>.localhost:<port><path>"", as transport errors name a request.
  std::string Named(const std::string& method, const std::string& label, const std::string& path) {
    return method + " \"" + sandbox().URL(label, path) + "\"";
  }
  // The fallback consumer credentials, set to the sandbox's so that signing with them works.
  std::vector<std::string> FallbackConsumer() {
    return {"GARMIN_OAUTH_CONSUMER_KEY=" + sandbox().config().consumer_key,
            "GARMIN_OAUTH_CONSUMER_SECRET=" + sandbox().config().consumer_secret};
  }
};

// The body faults, once over each HTTP version.
class BodyFaultsTest : public test_support::OverEachHttpVersion<FaultsTest> {
 protected:
  // A row of a table below: the scripts, then the fatal message of the run, which ends in
  // libcurl's cause of the broken body when there is one. Chunks exist on HTTP/1.1 only.
  struct Row {
    const char* name;
    std::vector<Scripted> scripts;
    std::string message;
    // Left empty where the message is complete without a transport error, as with a refusal that
    // is reported by whatever part of its text arrived.
    std::optional<BrokenBody> cause = std::nullopt;
    bool http11_only = false;
  };
  // HTTP/2 frames its bodies itself and has no chunked coding, so a row about unfinished chunks
  // has nothing to test there.
  bool Skips(const Row& row) const { return row.http11_only && Http2(); }
  // Hides the base class's function of the same name, hence the qualified calls. The HTTP version
  // is passed along because the wording of a broken body's cause depends on it.
  void ExpectFatal(const test_support::RunResult& run, const Row& row) const {
    if (row.cause) return VeltoRunTest::ExpectFatal(run, row.message, *row.cause, Http2());
    VeltoRunTest::ExpectFatal(run, row.message);
  }
};
INSTANTIATE_TEST_SUITE_P(Over, BodyFaultsTest, test_support::EachHttpVersion(),
                         test_support::HttpVersionName);

constexpr std::size_t kMiB = std::size_t{1} << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
// Clang reports the sanitizer through __has_feature, GCC through the macro tested above. The flag
// switches off the memory bound below, as the sanitizer's own bookkeeping would count towards the
// peak.
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// The first `size` bytes of a scripted body "big:" followed by filler.
std::string BigBody(std::size_t size) {
  // The filler index starts at 0 right after the four bytes of "big:", as in a scripted reply with
  // that body and a filler. For 1 MiB the last index is therefore 1,048,571. The result is never
  // shorter than the prefix.
  std::string body = "big:";
  for (std::size_t i = 0; body.size() < size; ++i) body += sandbox::FillerByte(i);
  return body;
}

// 43 bytes long; the counts given to ClosedShort and StreamReset below depend on it.
constexpr const char* kTwoActivities = R"([{"activityName":"a"},{"activityName":"b"}])";
constexpr const char* kServiceError = "service unavailable, try later";

// Sends `cut_after` bytes of the body and then closes. Over HTTP/1.1 and HTTP/2 alike the rows
// expect the number of bytes still owed: 43 bytes cut after 10 leave ClosedShort(33).
Reply Cut(int status, std::string body, std::size_t cut_after) {
  return Reply{.status = status,
               .body = std::move(body),
               .fault = Fault::kCloseMidBody,
               .cut_after = cut_after};
}
// Like Cut, but the body goes out in chunks whose end never comes. No total length is announced,
// so ChunksUnfinished takes no count.
Reply Unfinished(int status, std::string body, std::size_t cut_after) {
  return Reply{.status = status,
               .body = std::move(body),
               .fault = Fault::kUnfinishedChunks,
               .cut_after = cut_after};
}
// Only the head, then the stream reset (on HTTP/1.1: the connection closed).
Reply Reset(int status, std::string body) {
  return Reply{.status = status, .body = std::move(body), .fault = Fault::kResetStream};
}

// The status decides how a broken body shows. A 200 list is being decoded when the bytes stop, so
// the run reports a parse failure with the transport's cause. A 500 is reported by its text, and
// there the break itself goes unmentioned: 11 bytes of the body read "service una", and none leave
// the message empty after the colon.
TEST_P(BodyFaultsTest, ABrokenActivityListEndsASessionRunWithTheBytesThatArrived) {
  WriteEnv();
  const std::string session = WriteSession();
  const std::string parse = "Failed to get activities: I/O error: Failed to parse activities: " +
                            Named("GET", "connectapi", kActivitiesPath) + ": ";
  const auto list = [](Reply reply) {
    return std::vector<Scripted>{{"connectapi", kActivitiesPath, std::move(reply)}};
  };
  const Row rows[] = {
      {"200 cut", list(Cut(200, kTwoActivities, 10)), parse, ClosedShort(33)},
      {"200 chunks unfinished", list(Unfinished(200, kTwoActivities, 10)), parse,
       ChunksUnfinished(), true},
      {"200 reset after the head", list(Reset(200, kTwoActivities)), parse, StreamReset(43)},
      {"500 cut", list(Cut(500, kServiceError, 11)),
       "Failed to get activities: HTTP error (500): service una"},
      {"500 chunks unfinished", list(Unfinished(500, kServiceError, 7)),
       "Failed to get activities: HTTP error (500): service", std::nullopt, true},
      {"500 cut before any byte", list(Cut(500, kServiceError, 0)),
       "Failed to get activities: HTTP error (500): "},
      {"500 reset after the head", list(Reset(500, kServiceError)),
       "Failed to get activities: HTTP error (500): "},
  };
  for (const Row& row : rows) {
    if (Skips(row)) continue;
    SCOPED_TRACE(row.name);
    Arrange(row.scripts);
    const auto& run = Velto();
    EXPECT_EQ(run.std_out, "Loaded existing session\n");
    ExpectFatal(run, row);
    // The saved session must survive a failed list byte for byte, so that the next run can use it
    // again.
    EXPECT_EQ(Session(), session);
  }
  // A broken list must not be taken for an expired session and lead to a new sign-in.
  EXPECT_TRUE(sandbox().RequestsTo("sso").empty());
}

// With no session file the run goes through the whole sign-in, and a row breaks one step of it.
// The steps up to the OAuth2 token fail as reads whatever the status, so a cut 500 sign-in page
// and a cut 401 refusal give the same kind of message as a cut 200. The profile differs: its
// refusal is reported by the text that arrived.
TEST_P(BodyFaultsTest, ABrokenBodyDuringTheSignInEndsTheRunAndWritesNoSession) {
  WriteEnv();
  // 42 bytes long, so a cut after 12 leaves 30 owed and a reset after the head leaves all 42.
  const std::string signin_page = R"(<input name="_csrf" value="csrf-token-1"/>)";
  const std::string failed = "Login failed: authentication error: SSO login failed: ";
  const std::string signin =
      failed + "failed to read signin response: " + Named("GET", "sso", "/sso/signin") + ": ";
  const std::string oauth1 =
      failed + "failed to get OAuth1 token: " + Named("GET", "connectapi", kPreauthorizedPath) +
      ": ";
  // The exchange is a POST while the OAuth1 token is fetched with GET, and the transport error
  // repeats the method.
  const std::string oauth2 = failed + "failed to exchange for OAuth2 token: " +
                             Named("POST", "connectapi", kExchangePath) + ": ";
  const std::string profile =
      "Login failed: authentication error: Failed to get user profile after login: ";
  const Row rows[] = {
      {"sign-in page cut",
       {{"sso", "/sso/signin", Cut(200, signin_page, 12)}},
       signin,
       ClosedShort(30)},
      {"sign-in page chunks unfinished",
       {{"sso", "/sso/signin", Unfinished(200, signin_page, 12)}},
       signin,
       ChunksUnfinished(),
       true},
      {"sign-in error page cut",
       {{"sso", "/sso/signin", Cut(500, signin_page, 12)}},
       signin,
       ClosedShort(30)},
      {"sign-in page reset after the head",
       {{"sso", "/sso/signin", Reset(200, signin_page)}},
       signin,
       StreamReset(42)},
      {"answer to the credentials cut",
       {{"sso", "/sso/signin", Reply{.body = signin_page}},
        {"sso", "/sso/signin", Cut(200, "<title>Success</title>", 9)}},
       failed + "failed to read login response: " + Named("POST", "sso", "/sso/signin") + ": ",
       ClosedShort(13)},
      {"OAuth1 token cut",
       {{"connectapi", kPreauthorizedPath, Cut(200, "oauth_token=a&oauth_token_secret=b", 5)}},
       oauth1,
       ClosedShort(29)},
      {"OAuth1 refusal cut",
       {{"connectapi", kPreauthorizedPath, Unfinished(401, "ticket refused", 6)}},
       oauth1,
       ChunksUnfinished(),
       true},
      {"OAuth2 token cut",
       {{"connectapi", kExchangePath, Cut(200, R"({"access_token":"x","token_type":"B"})", 8)}},
       oauth2,
       ClosedShort(29)},
      {"OAuth2 token reset after the head",
       {{"connectapi", kExchangePath, Reset(200, R"({"access_token":"x"})")}},
       oauth2,
       StreamReset(20)},
      {"profile cut",
       {{"connectapi", kProfilePath, Cut(200, R"({"userName":"athlete42"})", 6)}},
       profile + "I/O error: Failed to parse profile: " + Named("GET", "connectapi", kProfilePath) +
           ": ",
       ClosedShort(18)},
      {"profile refusal cut",
       {{"connectapi", kProfilePath, Unfinished(503, kServiceError, 7)}},
       profile + "HTTP error (503): service",
       std::nullopt,
       true},
      {"profile refusal reset after the head",
       {{"connectapi", kProfilePath, Reset(503, kServiceError)}},
       profile + "HTTP error (503): "},
  };
  for (const Row& row : rows) {
    // Comes before Arrange and Velto, so a skipped row costs no run and leaves no script behind.
    if (Skips(row)) continue;
    SCOPED_TRACE(row.name);
    Arrange(row.scripts);
    const auto& run = Velto();
    ExpectFatal(run, row);
    // The session may be written only after the profile has been read; a file left by one row
    // would also let the next row skip the sign-in.
    EXPECT_EQ(Session(), std::nullopt);
  }
}

TEST_P(BodyFaultsTest, ABrokenBodyThatIsNeverLookedAtDoesNotEndTheRun) {
  WriteEnv();
  // The embed page is fetched but neither its status nor its body matters, so even a 429 passes.
  // The consumer document may fail because there are fallback credentials.
  const struct {
    const char* name;
    Scripted script;
    bool http11_only = false;
  } cases[] = {
      {"embed page cut", {"sso", "/sso/embed", Cut(200, "<html>embedded</html>", 6)}},
      {"embed error page unfinished", {"sso", "/sso/embed", Unfinished(500, "<html>", 3)}, true},
      {"embed page reset after the head", {"sso", "/sso/embed", Reset(200, "<html>")}},
      {"embed page over the sign-in limit", {"sso", "/sso/embed", Reply{.status = 429}}},
      {"consumer document cut", {"", "/oauth_consumer.json", Cut(200, R"({"consumer_key")", 3)}},
  };
  for (const auto& c : cases) {
    if (c.http11_only && Http2()) continue;
    SCOPED_TRACE(c.name);
    // A successful run saves a session, and with it the next row would not sign in and never meet
    // its script.
    std::filesystem::remove(dir_.File(kSessionFile));
    Arrange({c.script});
    // Needed by the row that cuts the consumer document: signing then uses the fallback, which has
    // to match what the sandbox accepts.
    const auto& run = Velto(FallbackConsumer());
    EXPECT_EQ(run.exit_status, 0) << run.std_err;
    EXPECT_THAT(run.std_out, HasSubstr("Got OAuth2 token: Bearer\n"));
    EXPECT_EQ(run.std_err, "");
    // Comparing with the token issued last shows that the file comes from this run and not from an
    // earlier row.
    EXPECT_EQ(Session(), SessionText("Bearer " + sandbox().IssuedAccessTokens().back()));
  }
  // A list whose JSON value is whole before the cut: what follows it is not read.
  WriteSession();
  // The body is 2 + 100 + 1 = 103 bytes and 50 arrive, the list and 48 blanks. Decoding ends at
  // the closing bracket, so neither the missing bytes nor the stray x at the end matter.
  Arrange({{"connectapi", kActivitiesPath, Cut(200, "[]" + std::string(100, ' ') + "x", 50)}});
  const auto& run = Velto();
  EXPECT_EQ(run.exit_status, 0) << run.std_err;
  EXPECT_EQ(run.std_out, "Loaded existing session\n\n=== Recent Activities ===\n");
}

// A 200 MiB body costs little memory: a refused one goes into the message by its first MiB
// and the run reads no further; a list is decoded as it streams in, and the trace copies at most
// 16 MiB of it.
TEST_F(FaultsTest, ATwoHundredMegabyteBodyIsReadInLittleMemoryTracedOrNot) {
  WriteEnv();
  const std::string session = WriteSession();
  constexpr std::size_t k200MiB = std::size_t{200} << 20;
  constexpr const char* kTrace = "trace.txt";
  // A list whose one record has a field velto skips, 200 MiB long, and no end.
  const Reply json_list{.body = R"([{"skipped":")",
                        .headers = {{"Content-Type", "application/json"}},
                        .filler = k200MiB};
  const std::string parse =
      "Failed to get activities: I/O error: Failed to parse activities: json: unexpected end of "
      "input";
  // The refusal must stop at 1 MiB of text. The two list rows must give the same fatal line, so
  // tracing does not change the outcome; the traced one also shows the copy ending at offset
  // 16,777,216, which is 16 MiB.
  const struct {
    const char* name;
    Reply reply;
    bool traced;
    std::string message;
    std::string trace_body = "";  // the trace's line of the body, when traced
  } cases[] = {
      {"a refusal", Reply{.status = 500, .body = "big:", .filler = k200MiB}, false,
       "Failed to get activities: HTTP error (500): " + BigBody(kMiB)},
      {"a list", json_list, false, parse},
      {"a list, traced", json_list, true, parse,
       "< body: 209715213 bytes, application/json, not JSON: reading stopped at offset "
       "16777216"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Arrange({{"connectapi", kActivitiesPath, c.reply}});
    std::vector<std::string> env;
    if (c.traced) env.push_back(std::string("VELTO_TRACE=") + kTrace);
    const auto& run = Velto(env);
    ExpectFatal(run, c.message);
    EXPECT_EQ(Session(), session);
    if (c.traced) {
      EXPECT_THAT(dir_.Read(kTrace), HasSubstr(c.trace_body + "\n"));
    }
    // Puts the figure into the test report, where it can be compared even if the bound below is
    // not checked.
    RecordProperty(std::string("peak_rss_kib ") + c.name, std::to_string(run.peak_rss_kib));
    if (!kSanitized) {
      // The peak is in KiB, so the bound is 64 MiB. A run that held the 200 MiB body in memory
      // could not stay below it.
      EXPECT_LT(run.peak_rss_kib, 64 * 1024);
    }
  }
}

// A body read whole stops its step past 16 MiB as a read failure; a refused one is reported by
// its first MiB. Real pages and token answers are some KiB.
TEST_F(FaultsTest, ABodyPastItsBoundFailsTheStepOrIsCutInItsMessage) {
  WriteEnv();
  const std::string failed = "Login failed: authentication error: SSO login failed: ";
  const std::string too_large = ": response body too large (over 16 MiB)";
  // `size` counts the whole body, with the four bytes of "big:" taken off the filler. It must be
  // at least 4, or the unsigned subtraction would wrap round.
  const auto big = [](int status, std::size_t size) {
    return Reply{.status = status, .body = "big:", .filler = size - 4};
  };
  // 16,777,217 bytes, the smallest size that is over the bound.
  const std::size_t past = (std::size_t{16} << 20) + 1;
  // Whether the bound or the cut applies depends on the step and its status. The answer to the
  // credentials is read whole even with a 401, so it fails as too large. The token and profile
  // refusals are only quoted, and the message holds exactly 1 MiB of them whether the body was 1
  // MiB and one byte or 3 MiB.
  const struct {
    const char* name;
    std::vector<Scripted> scripts;
    std::string message;
  } cases[] = {
      {"sign-in page",
       {{"sso", "/sso/signin", big(200, past)}},
       failed + "failed to read signin response: " + Named("GET", "sso", "/sso/signin") +
           too_large},
      {"answer to the credentials",
       {{"sso", "/sso/signin", Reply{.body = R"(<input name="_csrf" value="t"/>)"}},
        {"sso", "/sso/signin", big(401, past)}},
       failed + "failed to read login response: " + Named("POST", "sso", "/sso/signin") +
           too_large},
      {"OAuth1 token",
       {{"connectapi", kPreauthorizedPath, big(200, past)}},
       failed + "failed to get OAuth1 token: " + Named("GET", "connectapi", kPreauthorizedPath) +
           too_large},
      {"OAuth1 refusal",
       {{"connectapi", kPreauthorizedPath, big(401, 3 * kMiB)}},
       failed +
           "failed to get OAuth1 token: OAuth1 request failed with status 401: " + BigBody(kMiB)},
      {"OAuth2 token",
       {{"connectapi", kExchangePath, big(200, past)}},
       failed + "failed to exchange for OAuth2 token: " +
           Named("POST", "connectapi", kExchangePath) + too_large},
      {"OAuth2 refusal",
       {{"connectapi", kExchangePath, big(500, kMiB + 1)}},
       failed + "failed to exchange for OAuth2 token: OAuth2 exchange failed with status 500: " +
           BigBody(kMiB)},
      {"profile refusal",
       {{"connectapi", kProfilePath, big(503, 2 * kMiB)}},
       "Login failed: authentication error: Failed to get user profile after login: HTTP error "
       "(503): " +
           BigBody(kMiB)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Arrange(c.scripts);
    const auto& run = Velto();
    EXPECT_EQ(run.exit_status, 1);
    // EXPECT_TRUE on the comparison instead of EXPECT_EQ, which would print both texts, up to a
    // MiB each, on a failure. The size and the first 300 bytes are enough to tell what went wrong.
    EXPECT_TRUE(FatalMessage(run) == c.message + "\n")
        << FatalMessage(run).size() << " bytes: " << FatalMessage(run).substr(0, 300);
    EXPECT_EQ(Session(), std::nullopt);
  }
}

// JSON text must be UTF-8: a byte that is not fails the decoding like any malformed JSON.
TEST_F(FaultsTest, InvalidUtf8InAServiceJsonTextFailsItsDecoding) {
  WriteEnv();
  // 0xFF occurs nowhere in UTF-8, and 0xC3 opens a two-byte sequence that "(" cannot continue.
  // Both sit inside a JSON string, so the text is malformed by its encoding alone.
  const std::string bad = "\xff\xc3(";
  const std::string failed = "Login failed: authentication error: ";
  const struct {
    const char* name;
    std::vector<Scripted> scripts;
    // Only whether it holds a value is looked at; the file's text comes from WriteSession.
    std::optional<std::string> session;  // none: no session file before the run
    std::string message;
  } cases[] = {
      {"activity list",
       {{"connectapi", kActivitiesPath,
         Reply{.body = R"([{"activityName":"Run )" + bad + R"("}])"}}},
       "",
       "Failed to get activities: I/O error: Failed to parse activities: "},
      {"profile",
       {{"connectapi", kProfilePath, Reply{.body = R"({"userName":"ath)" + bad + R"("})"}}},
       std::nullopt,
       failed + "Failed to get user profile after login: I/O error: Failed to parse profile: "},
      {"OAuth2 token",
       {{"connectapi", kExchangePath,
         Reply{.body = R"({"access_token":"t)" + bad + R"(","token_type":"Bearer"})"}}},
       std::nullopt,
       failed + "SSO login failed: failed to exchange for OAuth2 token: failed to decode OAuth2 "
                "token: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_.File(kSessionFile));
    if (c.session) WriteSession();
    // Read after the optional WriteSession, so one comparison covers both kinds of row: the file
    // is unchanged, or there is still none.
    const std::optional<std::string> before = Session();
    Arrange(c.scripts);
    const auto& run = Velto();
    ExpectFatal(run, c.message + "json: syntax error");
    EXPECT_EQ(Session(), before);
  }
}

// A consumer document or session file that does not decode is as good as none.
TEST_F(FaultsTest, InvalidUtf8InTheConsumerDocumentOrTheSessionFileLeavesItUnused) {
  WriteEnv();
  // The document is valid JSON apart from the 0xFF in its key, so the decoding is what sends the
  // run to the fallback credentials.
  Arrange({{"", "/oauth_consumer.json",
            Reply{.body = R"({"consumer_key":"k)" + std::string("\xff") +
                          R"(","consumer_secret":"s"})"}}});
  const auto& document = Velto(FallbackConsumer());
  EXPECT_EQ(document.exit_status, 0) << document.std_err;
  EXPECT_EQ(Session(), SessionText("Bearer " + sandbox().IssuedAccessTokens().back()));

  // The sandbox would accept this token, so only the stray byte after the JSON can make the run
  // sign in again. The session file is thus checked to its end, unlike the activity list, where
  // text after the value is not read.
  dir_.Write(kSessionFile, SessionText(sandbox().AcceptToken("saved-token") + "\xff"));
  const auto& session = Velto();
  EXPECT_EQ(session.exit_status, 0) << session.std_err;
  // 68 is the length of the expected line with its line feed; the rest of the output belongs to
  // the sign-in and is not compared here.
  EXPECT_EQ(session.std_out.substr(0, 68),
            "No existing session found, logging in with credentials from .env...\n");
  EXPECT_EQ(Session(), SessionText("Bearer " + sandbox().IssuedAccessTokens().back()));
}

TEST_F(FaultsTest, ARedirectLoopOnAnyHostEndsTheRunAfterTenRequests) {
  WriteEnv();
  const std::string failed = "Login failed: authentication error: SSO login failed: ";
  const std::string stopped = ": stopped after 10 redirects";
  const struct {
    const char* label;
    const char* path;
    // True for the activity list, the one row that has to get past the sign-in by way of a saved
    // session.
    bool session;
    std::string message;
    bool served_once = false;  // the first request is answered with a sign-in page
  } cases[] = {
      {"sso", "/sso/embed", false,
       failed + "failed to initialize SSO: " + Named("GET", "sso", "/sso/embed") + stopped},
      {"sso", "/sso/signin", false,
       failed + "failed to get signin page: " + Named("GET", "sso", "/sso/signin") + stopped},
      // The post is answered with the loop; its redirects are GETs.
      {"sso", "/sso/signin", false,
       failed + "failed to submit login: " + Named("GET", "sso", "/sso/signin") + stopped, true},
      {"connectapi", kPreauthorizedPath, false,
       failed + "failed to get OAuth1 token: " + Named("GET", "connectapi", kPreauthorizedPath) +
           stopped},
      {"connectapi", kExchangePath, false,
       failed + "failed to exchange for OAuth2 token: " +
           Named("GET", "connectapi", kExchangePath) + stopped},
      {"connectapi", kProfilePath, false,
       "Login failed: authentication error: Failed to get user profile after login: HTTP error "
       "(0): : " +
           Named("GET", "connectapi", kProfilePath) + ": HTTP error (0): "},
      {"connectapi", kActivitiesPath, true,
       "Failed to get activities: HTTP error (0): : " +
           Named("GET", "connectapi", kActivitiesPath) + ": HTTP error (0): "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::filesystem::remove(dir_.File(kSessionFile));
    const std::optional<std::string> session =
        c.session ? std::optional<std::string>(WriteSession()) : std::nullopt;
    // Arrange does not fit here, because its scripts answer once and the loop has to answer again
    // and again.
    sandbox().ClearScripts();
    // Goes in before the loop so that the GET gets its form token and the POST is the first
    // request to meet a redirect.
    if (c.served_once) {
      sandbox().Script(c.label, c.path, Reply{.body = R"(<input name="_csrf" value="t"/>)"}, 1);
    }
    // Without a count the script keeps answering, and it redirects the path to itself.
    sandbox().Script(c.label, c.path,
                     Reply{302, "", {{"Location", sandbox().URL(c.label, c.path)}}});
    // Earlier rows ask for the same paths, so the record must be empty for the count below to
    // cover this run alone.
    sandbox().ClearRequests();
    const auto& run = Velto();
    ExpectFatal(run, c.message);
    EXPECT_EQ(Session(), session);
    // The first request and nine followed redirects make ten; the tenth answer is not followed.
    // With `served_once` the GET of the sign-in page is added: 1 + 10 = 11.
    EXPECT_EQ(sandbox().RequestsTo(c.label, c.path).size(), c.served_once ? 11u : 10u);
  }
  // The consumer document's loop ends in the fallback credentials.
  std::filesystem::remove(dir_.File(kSessionFile));
  sandbox().ClearScripts();
  sandbox().Script("", "/oauth_consumer.json",
                   Reply{301, "", {{"Location", sandbox().ConsumerURL()}}});
  sandbox().ClearRequests();
  const auto& run = Velto(FallbackConsumer());
  EXPECT_EQ(run.exit_status, 0) << run.std_err;
  // The same limit holds for this fetch, but reaching it does not end the run.
  EXPECT_EQ(sandbox().RequestsTo("", "/oauth_consumer.json").size(), 10u);
}

TEST_F(FaultsTest, ACertificateThatIsNotTrustedOrNamesAnotherHostIsRefused) {
  WriteEnv();
  sandbox::Sandbox stranger;  // its CA is not the sandbox's
  // The run trusts the other sandbox's CA in place of the right one, so the certificate it meets
  // has an unknown issuer.
  const std::vector<std::string> untrusted = {"SSL_CERT_FILE=" + stranger.CAFile()};
  const std::string unknown_issuer =
      "SSL certificate problem: unable to get local issuer certificate";

  const auto& signin = Velto(untrusted);
  ExpectFatal(signin,
              "Login failed: authentication error: SSO login failed: failed to initialize "
              "SSO: " +
                  Named("GET", "sso", "/sso/embed") + ": " + unknown_issuer);
  const std::string session = WriteSession();
  const auto& reuse = Velto(untrusted);
  ExpectFatal(reuse, "Failed to get activities: HTTP error (0): : " +
                         Named("GET", "connectapi", kActivitiesPath) + ": " + unknown_issuer);
  EXPECT_EQ(Session(), session);
  // The connection fails in the TLS handshake, so neither the credentials nor the saved token left
  // the process.
  EXPECT_TRUE(sandbox().Requests().empty());

  sandbox::Config elsewhere;
  // Changes just the name in the certificate; the hosts keep their usual names, which it then does
  // not cover.
  elsewhere.certificate_name = "elsewhere.localhost";
  sandbox::Sandbox misnamed(elsewhere);
  // Points the session at the misnamed sandbox with a token it would accept, which leaves the
  // certificate as the only reason to fail.
  dir_.Write(kSessionFile, "{\"domain\":\"" + misnamed.Domain() + "\",\"auth_token\":\"" +
                               misnamed.AcceptToken("t") + "\"}");
  // Trusting this sandbox's own CA lets the issuer check pass, so the run gets as far as the host
  // name check.
  const auto& wrong_name = Velto({"SSL_CERT_FILE=" + misnamed.CAFile()});
  ExpectFatal(wrong_name,
              "Failed to get activities: HTTP error (0): : GET \"" +
                  misnamed.URL("connectapi", kActivitiesPath) +
                  "\": SSL: no alternative certificate subject name matches target host name "
                  "'connectapi.localhost'");
  EXPECT_TRUE(misnamed.Requests().empty());

  // A consumer document behind an untrusted certificate gives the fallback credentials.
  std::filesystem::remove(dir_.File(kSessionFile));
  std::vector<std::string> env = FallbackConsumer();
  // Only the consumer document moves to the untrusted sandbox. The sign-in still goes to the usual
  // one, so the run can succeed.
  env.push_back("GARMIN_OAUTH_CONSUMER_URL=" + stranger.ConsumerURL());
  const auto& fallback = Velto(env);
  EXPECT_EQ(fallback.exit_status, 0) << fallback.std_err;
  EXPECT_TRUE(stranger.Requests().empty());
}

// Past the service's sign-in limit every host answers 429. The SSO pages are judged by what
// they hold, so there the limit shows as a missing form token or the refusal page's title; the
// token requests name the status.
TEST_F(FaultsTest, TheSignInLimitEndsTheRunWithTheLineOfTheStepItMet) {
  WriteEnv();
  const std::string failed = "Login failed: authentication error: SSO login failed: ";
  // Holds a title but no form token, so the same page fails differently by step: the GET misses
  // the token, and the POST reports the title.
  const Reply page{.status = 429, .body = "<html><title>Too Many Requests</title></html>"};
  const Reply token{.status = 429, .body = "rate limited"};
  const struct {
    const char* name;
    std::vector<Scripted> scripts;
    std::string message;
  } cases[] = {
      {"sign-in page", {{"sso", "/sso/signin", page}}, failed + "failed to find CSRF token"},
      {"answer to the credentials",
       {{"sso", "/sso/signin", Reply{.body = R"(<input name="_csrf" value="t"/>)"}},
        {"sso", "/sso/signin", page}},
       failed + "login failed, unexpected title: Too Many Requests"},
      {"OAuth1 token",
       {{"connectapi", kPreauthorizedPath, token}},
       failed + "failed to get OAuth1 token: OAuth1 request failed with status 429: rate limited"},
      {"OAuth2 token",
       {{"connectapi", kExchangePath, token}},
       failed + "failed to exchange for OAuth2 token: OAuth2 exchange failed with status 429: rate "
                "limited"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Arrange(c.scripts);
    const auto& run = Velto();
    ExpectFatal(run, c.message);
    // A limit met at the last token request must leave no session behind either.
    EXPECT_EQ(Session(), std::nullopt);
  }
}

// The one test that waits out a real deadline: 30 seconds for the activity request.
TEST_F(FaultsTest, AnActivityRequestThatIsNeverAnsweredEndsTheRunAfterThirtySeconds) {
  WriteEnv();
  const std::string session = WriteSession();
  // The request is accepted and nothing comes back, so only velto's own deadline can end the run.
  Arrange({{"connectapi", kActivitiesPath, Reply{.fault = Fault::kNoAnswer}}});
  // A steady clock, since a change of the system time during the wait would spoil the measurement.
  const auto start = std::chrono::steady_clock::now();
  const auto& run = Velto({}, {}, 90);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.std_out, "Loaded existing session\n");
  // The N is literal. libcurl names the measured time there, which differs from run to run, so the
  // text compared here has it already replaced.
  EXPECT_EQ(FatalMessage(run), "Failed to get activities: HTTP error (0): : " +
                                   Named("GET", "connectapi", kActivitiesPath) +
                                   ": Operation timed out after N milliseconds with 0 bytes "
                                   "received\n");
  EXPECT_GE(took, std::chrono::seconds(30));
  // Ten seconds of slack cover the start of the process and a slow machine; a second attempt after
  // the first deadline would take 60 seconds and fail.
  EXPECT_LT(took, std::chrono::seconds(40));
  EXPECT_EQ(Session(), session);
}

}  // namespace
}  // namespace velto::e2e
