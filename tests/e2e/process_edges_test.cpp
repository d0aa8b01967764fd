// The edges of the process: a signal that ends the run waits for a session save in progress and
// leaves the trace's last line, one ignored at start stays ignored, and a standard output closed
// at start is the write error it is on every path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "sandbox/sandbox.h"
#include "tests/e2e/velto_run_fixture.h"

namespace velto::e2e {
namespace {

namespace fs = std::filesystem;
using sandbox::Fault;
using sandbox::Reply;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class ProcessEdgesTest : public VeltoRunTest {
 protected:
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  std::string LatestSession() {
    return SessionText("Bearer " + sandbox().IssuedAccessTokens().back());
  }
};

// strace sends the signal as the save's sync begins, while the temporary file exists: ended
// there, the run would leave it behind, holding the bearer token.
TEST_F(ProcessEdgesTest, ASignalDuringTheSessionSaveTakesEffectAfterTheRename) {
  std::string why;
  const std::string strace = UsableStrace(why);
  if (strace.empty()) GTEST_SKIP() << why;
  const std::string old_session = "{\n  \"domain\": \"" + sandbox().Domain() + "\",\n  \"us";
  const struct {
    const char* signal;
    int number;
    int sync;               // 1: the file's, 2: the folder's, after the rename
    bool ignored_at_start;  // as nohup starts it
  } cases[] = {
      {"SIGTERM", SIGTERM, 1, false},
      {"SIGINT", SIGINT, 1, false},
      {"SIGHUP", SIGHUP, 2, false},
      {"SIGHUP", SIGHUP, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.signal) + " at sync " + std::to_string(c.sync) +
                 (c.ignored_at_start ? ", ignored at start" : ""));
    WriteEnv();
    dir_.Write(kSessionFile, old_session);
    fs::remove(dir_.File("trace.txt"));
    const std::string ignore = c.ignored_at_start ? "trap '' HUP; " : "";
    const auto& run = KeepRun(test_support::Run(
        strace,
        {"-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
         "inject=fsync:signal=" + std::string(c.signal) + ":when=" + std::to_string(c.sync),
         test_support::FindInPath("sh"), "-c", ignore + "exec \"$0\"", VELTO_BINARY},
        dir_.path().string(),
        {"SSL_CERT_FILE=" + sandbox().CAFile(), "VELTO_TRACE=trace.txt",
         "ASAN_OPTIONS=detect_leaks=0"},
        60));
    EXPECT_EQ(Names(), (std::set<std::string>{".env", kSessionFile, "trace.txt"}));
    EXPECT_EQ(dir_.Read(kSessionFile), LatestSession());
    if (c.ignored_at_start) {
      EXPECT_EQ(run.exit_status, 0) << run.std_err;
      EXPECT_THAT(run.std_out, HasSubstr("=== Recent Activities ==="));
      EXPECT_THAT(dir_.Read("trace.txt"), EndsWith("\nexit 0\n"));
    } else {
      EXPECT_EQ(run.signal, c.number) << run.exit_status << run.std_err;
      EXPECT_THAT(run.std_out, EndsWith("Got OAuth2 token: Bearer\n"));
      EXPECT_THAT(dir_.Read("trace.txt"), EndsWith("\nexit by " + std::string(c.signal) + "\n"));
    }
  }
}

// The run is held in its last request, the one for the activities, when the signal comes.
TEST_F(ProcessEdgesTest, ASignalMidExchangeEndsTheTraceWithItsNameAndTheRunByIt) {
  WriteEnv();
  const struct {
    const char* name;
    int number;
  } cases[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_.File(kSessionFile));
    sandbox().ClearRequests();
    sandbox().Script("connectapi", kActivitiesPath, Reply{.fault = Fault::kNoAnswer}, 1);
    test_support::Limits limits;
    limits.signal = c.number;
    // Held by the sandbox, and its head in the trace: libcurl may show a head to the trace only
    // after the server has it.
    limits.signal_when = [this] {
      if (sandbox().RequestsTo("connectapi", kActivitiesPath).empty()) return false;
      const std::string trace = dir_.Read("trace.txt");
      const std::size_t request = trace.find("\n> GET " + std::string(kActivitiesPath));
      return request != std::string::npos &&
             trace.find("> user-agent: com.garmin.android.apps.connectmobile\n", request) !=
                 std::string::npos;
    };
    const auto& run = Velto({"VELTO_TRACE=trace.txt"}, limits);
    EXPECT_EQ(run.signal, c.number) << run.exit_status << run.std_err;
    EXPECT_EQ(run.std_err, "");
    EXPECT_EQ(dir_.Read(kSessionFile), LatestSession()) << "saved before the signal";
    const std::string trace = dir_.Read("trace.txt");
    EXPECT_THAT(trace, StartsWith("velto "));
    // The last record is the request in flight, unanswered; then the signal on a line of its
    // own, no blank line between.
    const std::string last = trace.substr(trace.rfind("\n#") + 1);
    EXPECT_THAT(last, StartsWith("#8 +"));
    EXPECT_THAT(last, HasSubstr("\n> GET " + std::string(kActivitiesPath) + "?limit=5&start=0\n"));
    EXPECT_THAT(last, Not(HasSubstr("\n< ")));
    EXPECT_THAT(last, EndsWith("\n> authorization: Bearer <hidden>\n"
                               "> user-agent: com.garmin.android.apps.connectmobile\n"
                               "exit by " +
                               std::string(c.name) + "\n"));
  }
}

TEST_F(ProcessEdgesTest, AClosedStandardOutputIsAWriteErrorOnEveryPath) {
  WriteEnv();
  for (const bool saved : {true, false}) {
    SCOPED_TRACE(saved ? "session run" : "sign-in run");
    fs::remove(dir_.File(kSessionFile));
    if (saved) WriteSession();
    sandbox().ClearRequests();
    const auto& run = Velto({}, {.std_out = test_support::StdOut::kClosed});
    ExpectFatal(run, "write error: bad file descriptor");
    EXPECT_EQ(sandbox().RequestsTo("connectapi", kActivitiesPath).size(), 1u);
    if (!saved) {
      EXPECT_EQ(dir_.Read(kSessionFile), LatestSession());
    }
  }
}

}  // namespace
}  // namespace velto::e2e
