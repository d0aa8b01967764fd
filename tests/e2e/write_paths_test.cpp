// What a run writes at each kind of path, for the trace and the session file alike: only a
// regular file or none is replaced; anything else at the path or at the end of its links, and a
// link that another user planted in a shared folder, is refused by name and left as it was. The
// trace is never one of the run's own files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sandbox/sandbox.h"
#include "tests/e2e/velto_run_fixture.h"

namespace velto::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A user and a group no file of the test belongs to.
constexpr uid_t kOtherUser = 4242;
constexpr const char* kSaveFailed =
    "Failed to save session: I/O error: Failed to write session file: ";

// Every entry under a folder with what identifies it: "<owner> <kind and bits in octal> ",
// then a file's content or a link's target. Equal snapshots: nothing replaced, made or left.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st{};
    ::lstat(entry.path().c_str(), &st);
    std::ostringstream what;
    what << st.st_uid << " " << std::oct << st.st_mode << " ";
    if (S_ISREG(st.st_mode)) {
      std::ifstream file(entry.path());
      what << file.rdbuf();
    } else if (S_ISLNK(st.st_mode)) {
      what << fs::read_symlink(entry.path()).string();
    }
    entries[entry.path().lexically_relative(root).string()] = what.str();
  }
  return entries;
}

// The owner and bits of a snapshot entry.
std::string Head(const std::string& entry) { return entry.substr(0, entry.find(' ', 2) + 1); }

// One kind of path, made at a name in the run's folder. `lands` is where a write goes (".": the
// name itself; else the end of its links); none: the write is refused with `cause`.
struct PathKind {
  const char* kind;
  std::function<void(const std::string& name)> make;
  std::optional<std::string> lands;
  std::string cause = "";
};

class WritePathsTest : public VeltoRunTest {
 protected:
  void SetUp() override {
    VeltoRunTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "links of another user and device nodes need root";
  }
  // The folder as a new run finds it: the .env alone, owned by us and private.
  void Reset() {
    ASSERT_EQ(::chown(dir_.path().c_str(), 0, 0), 0);
    fs::permissions(dir_.path(), fs::perms::owner_all);
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.path().filename() != ".env") fs::remove_all(entry.path());
    }
  }
  std::string LatestSession() {
    return SessionText("Bearer " + sandbox().IssuedAccessTokens().back());
  }
  // Makes the run's folder shared, as /tmp is: sticky and writable by all, owned by `owner`.
  void Share(uid_t owner) {
    fs::permissions(dir_.path(), fs::perms::all | fs::perms::sticky_bit);
    ASSERT_EQ(::chown(dir_.path().c_str(), owner, owner), 0);
  }
  void Link(const std::string& target, const std::string& name, uid_t owner) {
    fs::create_symlink(target, dir_.File(name));
    ASSERT_EQ(::lchown(dir_.File(name).c_str(), owner, owner), 0);
  }
  std::vector<PathKind> Kinds() {
    const auto kept = [this] {
      fs::create_directory(dir_.File("kept"));
      dir_.Write("kept/file", "the file a link leads to\n");
    };
    return {
        {"a regular file", [this](const std::string& n) { dir_.Write(n, "old\n"); }, "."},
        {"no file", [](const std::string&) {}, "."},
        {"a link of the user's own",
         [this, kept](const std::string& n) {
           kept();
           Link("kept/file", n, 0);
         },
         "kept/file"},
        {"our link in a shared folder",
         [this, kept](const std::string& n) {
           kept();
           Link("kept/file", n, 0);
           Share(kOtherUser);
         },
         "kept/file"},
        {"the shared folder owner's link",
         [this, kept](const std::string& n) {
           kept();
           Link("kept/file", n, kOtherUser);
           Share(kOtherUser);
         },
         "kept/file"},
        {"another user's link in a shared folder",
         [this, kept](const std::string& n) {
           kept();
           Link("kept/file", n, kOtherUser);
           Share(0);
         },
         std::nullopt, "a link another user owns in a shared folder"},
        {"another user's link to a folder on the way",
         [this, kept](const std::string& n) {
           kept();
           Link("via/file", n, 0);
           Link("kept", "via", kOtherUser);
           Share(0);
         },
         std::nullopt, "a link another user owns in a shared folder"},
        {"a link to a folder on the way",
         [this, kept](const std::string& n) {
           kept();
           Link("via/file", n, 0);
           Link("kept", "via", 0);
         },
         "kept/file"},
        {"a FIFO",
         [this](const std::string& n) { ASSERT_EQ(::mkfifo(dir_.File(n).c_str(), 0600), 0); },
         std::nullopt, "not a regular file"},
        {"a link to a FIFO",
         [this](const std::string& n) {
           ASSERT_EQ(::mkfifo(dir_.File("fifo").c_str(), 0600), 0);
           Link("fifo", n, 0);
         },
         std::nullopt, "not a regular file"},
        // The null device's numbers: a broken rule would replace this node, not the system's.
        {"a device node",
         [this](const std::string& n) {
           ASSERT_EQ(::mknod(dir_.File(n).c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
         },
         std::nullopt, "not a regular file"},
        {"a folder", [this](const std::string& n) { fs::create_directory(dir_.File(n)); },
         std::nullopt, "not a regular file"},
    };
  }
};

TEST_F(WritePathsTest, TheTraceReplacesOnlyARegularFileAndFollowsOnlyLinksTheKernelWould) {
  WriteEnv();
  for (const PathKind& k : Kinds()) {
    SCOPED_TRACE(k.kind);
    Reset();
    WriteSession();
    k.make("trace.txt");
    const auto before = Snapshot(dir_.path());
    sandbox().ClearRequests();
    const auto& run = Velto({"VELTO_TRACE=trace.txt"});
    if (k.lands) {
      EXPECT_EQ(run.exit_status, 0) << run.std_err;
      const std::string landed = *k.lands == "." ? "trace.txt" : *k.lands;
      auto expected = before;
      expected.erase(landed);
      auto after = Snapshot(dir_.path());
      EXPECT_THAT(after[landed], HasSubstr("0 100600 velto ")) << "a private regular file";
      after.erase(landed);
      EXPECT_EQ(after, expected);
    } else {
      ExpectFatal(run, "Failed to open trace: trace.txt: " + k.cause);
      EXPECT_EQ(run.std_out, "");
      EXPECT_TRUE(sandbox().Requests().empty());
      EXPECT_EQ(Snapshot(dir_.path()), before);
    }
  }
}

TEST_F(WritePathsTest, TheSessionSaveReplacesOnlyARegularFileAndTheRunGoesOn) {
  WriteEnv();
  for (const PathKind& k : Kinds()) {
    SCOPED_TRACE(k.kind);
    Reset();
    k.make(kSessionFile);
    const auto before = Snapshot(dir_.path());
    const auto& run = Velto();
    EXPECT_EQ(run.exit_status, 0) << run.std_err;
    EXPECT_THAT(run.std_out, HasSubstr("Got OAuth2 token: Bearer\n" +
                                       (k.lands ? std::string()
                                                : kSaveFailed + std::string(kSessionFile) + ": " +
                                                      k.cause + "\n") +
                                       "\n=== Recent Activities ===\n"));
    auto expected = before;
    auto after = Snapshot(dir_.path());
    if (k.lands) {
      const std::string landed = *k.lands == "." ? kSessionFile : *k.lands;
      EXPECT_EQ(dir_.Read(landed), LatestSession());
      // An old file keeps its bits with its owner's read and write; a new one is its owner's.
      EXPECT_EQ(Head(after[landed]),
                expected.contains(landed) ? Head(expected[landed]) : std::string("0 100600 "));
      expected.erase(landed);
      after.erase(landed);
    }
    EXPECT_EQ(after, expected);
  }
}

// The trace may not be a file the run reads or writes otherwise; standard error's file is
// reached as a shell gives it (2>file), by its name and by /dev/stderr.
TEST_F(WritePathsTest, TheTraceIsNeverTheRunsOwnFile) {
  const std::string shell = test_support::FindInPath("sh");
  ASSERT_FALSE(shell.empty());
  WriteEnv();
  WriteSession();
  const struct {
    std::string trace;
    std::string message;
  } cases[] = {
      {".env", ".env is the .env file"},
      {kSessionFile, std::string(kSessionFile) + " is the session file"},
      {"out.txt", "out.txt is standard output's file"},
      {"err.txt", "err.txt is standard error's file"},
      {"/dev/stderr", "/dev/stderr is standard error's file"},
      {"/dev/stdout", "/dev/stdout is standard output's file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    dir_.Write("out.txt", "");
    dir_.Write("err.txt", "");
    const auto before = Snapshot(dir_.path());
    sandbox().ClearRequests();
    const auto& run = KeepRun(test_support::Run(
        shell, {"-c", std::string("exec \"$0\" >out.txt 2>err.txt"), VELTO_BINARY},
        dir_.path().string(), {"SSL_CERT_FILE=" + sandbox().CAFile(), "VELTO_TRACE=" + c.trace},
        60));
    EXPECT_EQ(run.exit_status, 1);
    const std::string err = dir_.Read("err.txt");
    EXPECT_THAT(err, HasSubstr(" Failed to open trace: " + c.message + "\n"));
    EXPECT_EQ(dir_.Read("out.txt"), "");
    EXPECT_TRUE(sandbox().Requests().empty());
    auto after = Snapshot(dir_.path());
    after.erase("err.txt");
    auto expected = before;
    expected.erase("err.txt");
    EXPECT_EQ(after, expected);
  }
}

// On a pipe, standard error is no file to attach.
TEST_F(WritePathsTest, ATraceOnAPipeIsRefused) {
  WriteEnv();
  WriteSession();
  const auto& run = Velto({"VELTO_TRACE=/dev/stderr"});
  ExpectFatal(run, "Failed to open trace: /dev/stderr: not a regular file");
  EXPECT_TRUE(sandbox().Requests().empty());
}

}  // namespace
}  // namespace velto::e2e
