// The two files of a run, in every state a folder can hold them: a .env that cannot be read or
// does not parse, and a session file that cannot be written, is a link, is half a JSON text or
// is written by two runs at once. The session file is always whole and never readable by
// others.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sandbox/sandbox.h"
#include "tests/e2e/velto_run_fixture.h"

namespace velto::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kNoSession =
    "No existing session found, logging in with credentials from .env...\n";

class FilesTest : public VeltoRunTest {
 protected:
  // The names in the folder, so that a left-over temporary file shows.
  std::set<std::string> Names(const fs::path& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  mode_t Mode(const std::string& path) const {
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }
  std::string LatestSession() {
    return SessionText("Bearer " + sandbox().IssuedAccessTokens().back());
  }
};

TEST_F(FilesTest, AnEnvFileThatCannotBeReadOrParsedEndsTheRunBeforeAnyRequest) {
  const std::string account = "GARMIN_EMAIL=a@b.c\nGARMIN_PASSWORD=x\n";
  const struct {
    const char* name;
    std::function<void(const test_support::TempDir&)> arrange;
    std::string message;
  } cases[] = {
      {"a directory", [](const auto& dir) { fs::create_directory(dir.File(".env")); },
       "error loading .env file: read .env: is a directory"},
      {"a link to itself", [](const auto& dir) { fs::create_symlink(".env", dir.File(".env")); },
       "error loading .env file: open .env: too many levels of symbolic links"},
      {"an unterminated quote on the last line",
       [&](const auto& dir) { dir.Write(".env", account + "GARMIN_DOMAIN=\"localhost"); },
       "error loading .env file: unterminated quoted value"},
      {"export and nothing more at the end",
       [&](const auto& dir) { dir.Write(".env", account + "export "); },
       "error loading .env file: zero length string"},
      {"a bad key on the last line",
       [&](const auto& dir) { dir.Write(".env", account + "GARMIN-DOMAIN=localhost\n"); },
       "error loading .env file: unexpected character \"-\" in variable name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.File(".env"));
    c.arrange(dir_);
    const auto& run = Velto();
    ExpectFatal(run, std::string("Failed to load credentials: ") + c.message);
    EXPECT_EQ(run.std_out, "");
  }
  EXPECT_TRUE(sandbox().Requests().empty());
  EXPECT_EQ(Session(), std::nullopt);
}

TEST_F(FilesTest, AnEnvFileWithoutReadPermissionEndsTheRun) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  WriteEnv();
  fs::permissions(dir_.File(".env"), fs::perms::none);
  const auto& run = Velto();
  ExpectFatal(run,
              "Failed to load credentials: error loading .env file: open .env: permission "
              "denied");
  EXPECT_TRUE(sandbox().Requests().empty());
}

TEST_F(FilesTest, ASessionThatCannotBeWrittenLeavesTheOldFileWholeAndTheRunGoesOn) {
  WriteEnv();
  const std::string half = "{\n  \"domain\": \"" + sandbox().Domain() + "\",\n  \"usern";
  dir_.Write(kSessionFile, half);
  // Room for the .env to stay as it is, not for a session file.
  const auto& run = Velto({}, {.file_size = 64});
  EXPECT_EQ(run.exit_status, 0) << run.std_err;
  EXPECT_THAT(run.std_out, StartsWith(kNoSession));
  EXPECT_THAT(run.std_out, HasSubstr("Got OAuth2 token: Bearer\nFailed to save session: I/O "
                                     "error: Failed to write session file: write " +
                                     std::string(kSessionFile) +
                                     ": file too large\n\n=== "
                                     "Recent Activities ===\n"));
  EXPECT_EQ(run.std_err, "");
  EXPECT_EQ(Session(), half);
  EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{".env", kSessionFile}));
}

TEST_F(FilesTest, ASessionInAFolderWithoutWritePermissionIsReportedAndTheRunGoesOn) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  WriteEnv();
  fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
  const auto& run = Velto();
  fs::permissions(dir_.path(), fs::perms::owner_all);
  EXPECT_EQ(run.exit_status, 0) << run.std_err;
  EXPECT_THAT(run.std_out, HasSubstr("Failed to save session: I/O error: Failed to write session "
                                     "file: open garmin_session.json: permission denied\n"));
  EXPECT_EQ(Session(), std::nullopt);
}

TEST_F(FilesTest, ASessionLinkStaysALinkAndTheFileItPointsToIsReplacedWhole) {
  WriteEnv();
  fs::create_directory(dir_.File("kept"));
  dir_.Write("kept/session.json", "{\"domain\":");  // half a text: no session
  fs::permissions(dir_.File("kept/session.json"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("kept/session.json", dir_.File(kSessionFile));

  const auto& run = Velto();
  EXPECT_EQ(run.exit_status, 0) << run.std_err;
  EXPECT_THAT(run.std_out, StartsWith(kNoSession));
  ASSERT_TRUE(fs::is_symlink(dir_.File(kSessionFile)));
  EXPECT_EQ(fs::read_symlink(dir_.File(kSessionFile)), "kept/session.json");
  EXPECT_EQ(dir_.Read("kept/session.json"), LatestSession());
  EXPECT_EQ(Mode(dir_.File("kept/session.json")), 0640u);  // an existing file keeps its bits
  EXPECT_EQ(Names(dir_.File("kept")), std::set<std::string>{"session.json"});

  const auto& reuse = Velto();
  EXPECT_EQ(reuse.exit_status, 0) << reuse.std_err;
  EXPECT_THAT(reuse.std_out, StartsWith("Loaded existing session\n"));
}

// A session link whose chain ends at no file: the save creates the file there when its folder
// exists, and otherwise reports the failure and goes on. Either way every link stays as it was.
TEST_F(FilesTest, ADanglingSessionLinkIsFollowedToItsEndAndNeverReplaced) {
  WriteEnv();
  const std::string failed = "Failed to save session: I/O error: Failed to write session file: ";
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name, target; the first is ours
    std::optional<std::string> saved_at;                     // none: the save fails
    std::string failure = "";
  } cases[] = {
      {"into an existing folder", {{kSessionFile, "kept/session.json"}}, "kept/session.json"},
      // hop/next counts from hop/: read from the working folder it would point outside it.
      {"through a chain of relative links",
       {{kSessionFile, "hop/next"}, {"hop/next", "../kept/session.json"}},
       "kept/session.json"},
      {"by an absolute name",
       {{kSessionFile, dir_.File("kept/session.json")}},
       "kept/session.json"},
      {"into a missing folder",
       {{kSessionFile, "gone/session.json"}},
       std::nullopt,
       failed + "open garmin_session.json: no such file or directory"},
      {"in a loop",
       {{kSessionFile, "hop/next"}, {"hop/next", "../" + std::string(kSessionFile)}},
       std::nullopt,
       failed + "open garmin_session.json: too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : {"kept", "hop"}) {
      fs::remove_all(dir_.File(folder));
      fs::create_directory(dir_.File(folder));
    }
    fs::remove(dir_.File(kSessionFile));
    for (const auto& [name, target] : c.links) fs::create_symlink(target, dir_.File(name));

    const auto& run = Velto();
    EXPECT_EQ(run.exit_status, 0) << run.std_err;
    EXPECT_THAT(run.std_out, StartsWith(kNoSession));
    EXPECT_THAT(run.std_out,
                HasSubstr("Got OAuth2 token: Bearer\n" + (c.saved_at ? "" : c.failure + "\n") +
                          "\n=== Recent Activities ===\n"));
    for (const auto& [name, target] : c.links) {
      ASSERT_TRUE(fs::is_symlink(dir_.File(name))) << name;
      EXPECT_EQ(fs::read_symlink(dir_.File(name)), target) << name;
    }
    if (c.saved_at) {
      EXPECT_EQ(dir_.Read(*c.saved_at), LatestSession());
      EXPECT_EQ(Mode(dir_.File(*c.saved_at)), 0600u);
    }
    EXPECT_EQ(Names(dir_.File("kept")),
              c.saved_at ? std::set<std::string>{"session.json"} : std::set<std::string>{});
    EXPECT_EQ(Names(dir_.File("hop")).size(), c.links.size() - 1);
    EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{".env", kSessionFile, "hop", "kept"}));
  }
}

// The save is durable: the file is synced before the rename and its folder after it (the
// folder of the file a link leads to). A sync that fails, injected by strace, is a failed save,
// reported as the others are, and the run goes on.
TEST_F(FilesTest, ASaveWhoseFileOrFolderCannotBeSyncedIsReportedAndTheRunGoesOn) {
  std::string why;
  const std::string strace = UsableStrace(why);
  if (strace.empty()) GTEST_SKIP() << why;
  WriteEnv();
  const std::string failed = "Failed to save session: I/O error: Failed to write session file: ";
  const struct {
    const char* name;
    int failing_sync;  // 1: the file's, 2: the folder's
    bool linked;       // the session file links to kept/session.json
    std::string message;
  } cases[] = {
      {"the file", 1, false, "sync garmin_session.json: input/output error"},
      {"the folder", 2, false, "sync .: input/output error"},
      {"the folder a link leads to", 2, true, "sync kept: input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_.File(kSessionFile));
    fs::remove_all(dir_.File("kept"));
    fs::create_directory(dir_.File("kept"));
    if (c.linked) fs::create_symlink("kept/session.json", dir_.File(kSessionFile));
    const auto& run = KeepRun(test_support::Run(
        strace,
        {"-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
         "inject=fsync:error=EIO:when=" + std::to_string(c.failing_sync), VELTO_BINARY},
        // LeakSanitizer cannot work under ptrace; the other runs check for leaks.
        dir_.path().string(),
        {"SSL_CERT_FILE=" + sandbox().CAFile(), "ASAN_OPTIONS=detect_leaks=0"}, 60));
    EXPECT_EQ(run.exit_status, 0) << run.std_err;
    EXPECT_THAT(run.std_out, HasSubstr("Got OAuth2 token: Bearer\n" + failed + c.message +
                                       "\n\n=== Recent Activities ===\n"));
    EXPECT_EQ(run.std_err, "");
    // Renamed before its folder failed to sync, the new file is whole; before that, none is left.
    const std::string saved_at = c.linked ? "kept/session.json" : kSessionFile;
    if (c.failing_sync == 2) {
      EXPECT_EQ(dir_.Read(saved_at), LatestSession());
    } else {
      EXPECT_FALSE(fs::exists(dir_.File(saved_at)));
    }
    EXPECT_EQ(Names(dir_.File("kept")), c.linked && c.failing_sync == 2
                                            ? std::set<std::string>{"session.json"}
                                            : std::set<std::string>{});
  }
}

TEST_F(FilesTest, HalfASessionTextCountsAsNoSessionAndIsReplacedByAWholeOne) {
  WriteEnv();
  const std::string whole = WriteSession();
  for (const std::size_t length : {whole.size() / 2, std::size_t{1}, whole.size() - 1}) {
    SCOPED_TRACE(length);
    dir_.Write(kSessionFile, whole.substr(0, length));
    const auto& run = Velto();
    EXPECT_EQ(run.exit_status, 0) << run.std_err;
    EXPECT_THAT(run.std_out, StartsWith(kNoSession));
    EXPECT_EQ(Session(), LatestSession());
  }
}

// A umask that takes the owner's write bit too narrows a new file further.
TEST_F(FilesTest, ANewSessionFileIsReadableByItsOwnerOnlyWhateverTheUmask) {
  WriteEnv();
  const struct {
    mode_t umask;
    mode_t mode;
  } cases[] = {{0, 0600}, {022, 0600}, {077, 0600}, {0277, 0400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.umask);
    fs::remove(dir_.File(kSessionFile));
    const auto& run = Velto({}, {.umask = c.umask});
    EXPECT_EQ(run.exit_status, 0) << run.std_err;
    EXPECT_EQ(Mode(dir_.File(kSessionFile)), c.mode);
  }
}

// Two runs sign in in the same folder at the same moment: whichever save comes last, the file
// holds one whole session and no temporary file is left.
TEST_F(FilesTest, TwoRunsSavingAtOnceLeaveOneWholeSession) {
  WriteEnv();
  const std::vector<std::string> env = {"SSL_CERT_FILE=" + sandbox().CAFile()};
  // A slow service keeps both sign-ins in flight together, so that their saves meet. On a busy
  // machine one run may still start after the other has saved; it then reuses that session.
  sandbox().SetDelay(std::chrono::milliseconds(20));
  int rounds_both_signed_in = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    fs::remove(dir_.File(kSessionFile));
    const std::size_t issued = sandbox().IssuedAccessTokens().size();
    test_support::RunResult first, second;
    std::thread other(
        [&] { second = test_support::Run(VELTO_BINARY, dir_.path().string(), env, 60); });
    first = test_support::Run(VELTO_BINARY, dir_.path().string(), env, 60);
    other.join();
    for (const auto* run : {&first, &second}) {
      EXPECT_EQ(run->exit_status, 0) << run->std_out << run->std_err;
      EXPECT_THAT(run->std_out, EndsWith("5. Track Intervals\n   Type: running\n   Date: "
                                         "2024-04-27 18:30:00\n   Distance: 0.12 km\n   "
                                         "Duration: 1h0m0s\n\n"));
    }
    const auto tokens = sandbox().IssuedAccessTokens();
    ASSERT_GE(tokens.size(), issued + 1);
    ASSERT_LE(tokens.size(), issued + 2);
    if (tokens.size() == issued + 2) ++rounds_both_signed_in;
    const std::optional<std::string> saved = Session();
    const bool whole = std::any_of(
        tokens.begin() + static_cast<std::ptrdiff_t>(issued), tokens.end(),
        [&](const std::string& token) { return saved == SessionText("Bearer " + token); });
    EXPECT_TRUE(whole) << saved.value_or("(none)");
    EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{".env", kSessionFile}));
    KeepRun(std::move(first));
    KeepRun(std::move(second));
  }
  EXPECT_GT(rounds_both_signed_in, 0) << "the two runs never signed in at the same time";
}

}  // namespace
}  // namespace velto::e2e
