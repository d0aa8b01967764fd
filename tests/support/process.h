// Runs a program to its end and captures what it wrote, for end-to-end tests.
//
// The program gets exactly the environment given, the working directory given, /dev/null as
// standard input and its own process group; past the time-out that group is killed.
// Inside a TEST body call it qualified, test_support::Run(...): gtest's Test::Run hides it.
#ifndef VELTO_TESTS_SUPPORT_PROCESS_H_
#define VELTO_TESTS_SUPPORT_PROCESS_H_

#include <string>
#include <vector>

namespace velto::test_support {

struct RunResult {
  int exit_status = -1;    // the status it exited with; -1 when it did not exit by itself
  int signal = 0;          // the signal that ended it, or 0
  bool timed_out = false;  // killed after the time-out
  std::string std_out;
  std::string std_err;
  std::string failure;  // why it could not be started; empty when it ran
};

// `env` is the complete environment, "NAME=value" each.
RunResult Run(const std::string& binary, const std::string& cwd,
              const std::vector<std::string>& env, int timeout_seconds);
// The same with arguments after the program name.
RunResult Run(const std::string& binary, const std::vector<std::string>& args,
              const std::string& cwd, const std::vector<std::string>& env, int timeout_seconds);

}  // namespace velto::test_support

#endif  // VELTO_TESTS_SUPPORT_PROCESS_H_
