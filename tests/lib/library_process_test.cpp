// What the library asks of the program's process: the signal handlers that let a trace say how
// a signal ended the run, and the fatal line the library and a program end a run with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <velto/fatal.h>
#include <velto/signals.h>
#include <velto/trace.h>

#include <csignal>
#include <string>

#include "tests/support/temp_dir.h"

namespace velto {
namespace {

// How a child that opened a trace and then got SIGTERM ended, and what its trace holds.
struct Ending {
  int signal = 0;
  std::string trace;
};

Ending TraceOfATerminatedChild(bool install) {
  const test_support::TempDir dir;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (install) InstallSignalHandlers();
    auto trace = OpenTrace(dir.File("trace.txt"), {});
    if (!trace || !*trace) ::_exit(2);
    (void)::raise(SIGTERM);
    ::_exit(3);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFSIGNALED(status) ? WTERMSIG(status) : 0, dir.Read("trace.txt")};
}

TEST(SignalHandlersTest, ASignalEndsTheProcessByItselfAfterTheTraceSaysSo) {
  const Ending installed = TraceOfATerminatedChild(true);
  EXPECT_EQ(installed.signal, SIGTERM);
  EXPECT_EQ(installed.trace, "exit by SIGTERM\n");
  const Ending not_installed = TraceOfATerminatedChild(false);
  EXPECT_EQ(not_installed.signal, SIGTERM);
  EXPECT_EQ(not_installed.trace, "");
}

TEST(FatalTest, WritesTheDatedLineAndExitsWithStatusOne) {
  EXPECT_EXIT(Fatal("it cannot go on"), ::testing::ExitedWithCode(1),
              "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} it cannot go on\n$");
}

}  // namespace
}  // namespace velto
