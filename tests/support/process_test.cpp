// The process runner of the test support library, which the end-to-end tests stand on.
#include "tests/support/process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace velto::test_support {
namespace {

// HOME printing as "unset" shows that nothing leaks in from this process's own environment.
TEST(Run, GivesExactlyTheEnvironmentAndDirectoryAndCapturesBothStreams) {
  std::filesystem::path where;
  {
    TempDir dir;
    where = dir.path();
    const RunResult result = test_support::Run(
        "/bin/sh", {"-c", "pwd; echo \"${FOO}|${HOME-unset}\"; echo oops >&2; exit 3"},
        dir.path().string(), {"FOO=a b"}, 30);
    EXPECT_EQ(result.failure, "");
    // PWD is not passed either, so the shell asks the system for its directory and gets it with
    // symbolic links resolved; hence canonical().
    EXPECT_EQ(result.std_out, std::filesystem::canonical(dir.path()).string() + "\na b|unset\n");
    EXPECT_EQ(result.std_err, "oops\n");
    EXPECT_EQ(result.exit_status, 3);
    EXPECT_FALSE(result.timed_out);
  }
  EXPECT_FALSE(std::filesystem::exists(where));
}

// Where the shell forks for sleep, killing the shell alone would leave sleep holding the output
// pipe for 30 seconds. Finishing within 10 shows that the whole group was killed.
TEST(Run, KillsAProgramThatOutlivesItsTimeOut) {
  TempDir dir;
  const auto start = std::chrono::steady_clock::now();
  const RunResult result =
      test_support::Run("/bin/sh", {"-c", "echo started; sleep 30"}, dir.path().string(), {}, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(result.timed_out);
  EXPECT_EQ(result.exit_status, -1);
  EXPECT_EQ(result.signal, SIGKILL);
  EXPECT_EQ(result.std_out, "started\n");
}

TEST(Run, SetsTheUmaskAndAFileSizeLimitThatFailsWritesWithoutASignal) {
  TempDir dir;
  // head gets EFBIG after 1000 bytes and exits with 1, while the shell lives on to print that
  // status. PATH is given so that the shell finds head.
  const RunResult result = test_support::Run(
      "/bin/sh", {"-c", "umask; head -c 5000 /dev/zero > big; echo \"status $?\""},
      dir.path().string(), {"PATH=/usr/bin:/bin"}, 30, {.umask = 027, .file_size = 1000});
  EXPECT_EQ(result.failure, "");
  EXPECT_EQ(result.exit_status, 0) << result.std_err;
  EXPECT_EQ(result.std_out, "0027\nstatus 1\n");
  EXPECT_EQ(std::filesystem::file_size(dir.File("big")), 1000u);
}

TEST(Run, ReportsAProgramThatCannotStart) {
  TempDir dir;
  // The fork succeeds and execve fails, so the failure text comes through the status pipe and the
  // exit status is the child's 127.
  const RunResult result = test_support::Run(dir.File("missing"), dir.path().string(), {}, 30);
  EXPECT_NE(result.failure, "");
  EXPECT_NE(result.exit_status, 0);
}

}  // namespace
}  // namespace velto::test_support
