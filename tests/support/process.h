// Runs a program to its end and captures what it wrote, for the end-to-end tests and the
// benchmarks (part of the run support they share; no GoogleTest).
//
// The program gets exactly the environment given, the working directory given, /dev/null as
// standard input, its own process group and SIGPIPE as a shell leaves it (default action, not
// blocked) unless its limits say otherwise; past the time-out that group is killed. Several threads
// may run programs at once. Limits can narrow what the program may do with files and where its
// output may go. Inside a TEST body call it qualified, test_support::Run(...): gtest's Test::Run
// hides it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::test_support {

struct RunResult {
  int exit_status = -1;    // the status it exited with; -1 when it did not exit by itself
  int signal = 0;          // the signal that ended it, or 0
  bool timed_out = false;  // killed after the time-out
  std::string std_out;
  std::string std_err;
  std::string failure;  // why it could not be started; empty when it ran
  // The largest resident set it reached, in KiB (wait4's ru_maxrss). It counts the copy of
  // this process that the fork made before the exec as well, so it is an upper bound.
  long peak_rss_kib = 0;
  // From just before the fork to the moment the exit is collected, in milliseconds.
  double wall_ms = 0;
};

// Where the program's standard output goes.
enum class StdOut {
  kCaptured,     // a pipe read into RunResult::std_out
  kFull,         // /dev/full: every write fails with ENOSPC
  kReaderGone,   // a pipe whose reading end is closed before the program starts
  kReaderStops,  // captured until Limits::lines_read line feeds have come, then closed
  kClosed,       // no standard output at all (velto >&-)
};

// SIGPIPE as the program finds it at start.
enum class Sigpipe {
  kDefault,  // default action, not blocked: as a shell starts a program
  kIgnored,  // ignored, as a parent that ignores it leaves it to its children
  kBlocked,  // default action, blocked
};

// Set in the program before it starts; none: as this process has it.
struct Limits {
  std::optional<mode_t> umask{};
  // RLIMIT_FSIZE in bytes. SIGXFSZ is then ignored, so a write past it fails with EFBIG
  // instead of killing the program.
  std::optional<std::uint64_t> file_size{};
  StdOut std_out = StdOut::kCaptured;
  // With StdOut::kReaderStops: RunResult::std_out holds these lines and nothing after them.
  std::size_t lines_read = 0;
  Sigpipe sigpipe = Sigpipe::kDefault;
  // Sent once to the program's process group as soon as `signal_when` returns true, which is
  // asked every few milliseconds while the program runs (a state the test waits for, such as a
  // request the sandbox holds).
  int signal = 0;
  std::function<bool()> signal_when{};
};

// `env` is the complete environment, "NAME=value" each.
RunResult Run(const std::string& binary, const std::string& cwd,
              const std::vector<std::string>& env, int timeout_seconds);
// The same with arguments after the program name.
RunResult Run(const std::string& binary, const std::vector<std::string>& args,
              const std::string& cwd, const std::vector<std::string>& env, int timeout_seconds,
              const Limits& limits = {});

// The null-terminated argument or environment list of exec over `texts`, valid while they are.
std::vector<char*> CStrings(std::vector<std::string>& texts);

// The first executable `name` on PATH, or empty.
std::string FindInPath(std::string_view name);

}  // namespace velto::test_support
