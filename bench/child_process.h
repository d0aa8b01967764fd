// Runs a program to its end and measures it: wall time, or peak resident memory.
//
// The program gets exactly the environment and working directory given, /dev/null as standard
// input, and one file for both standard output and standard error. Wall time runs from just
// before the spawn to the moment the exit is collected, the same for every program measured.
//
// Peak memory is measured through GNU time, not by this process: the peak that the kernel
// reports for a child includes the memory of whatever it was forked from before it ran the
// program, and this process holds a whole sandbox; time is small.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"

namespace velto::bench {

struct Launch {
  std::string program;            // a path, not looked up
  std::vector<std::string> args;  // after the program name
  std::vector<std::string> env;   // the complete environment, "NAME=value" each
  std::string cwd;
  std::string output;  // standard output and standard error go here, truncated first
};

struct Outcome {
  int exit_status = -1;  // -1 when it did not exit by itself
  double wall_ms = 0;
};

// Runs `launch` once. Fails only when it cannot be started or waited for.
[[nodiscard]] errors::Result<Outcome> RunTimed(const Launch& launch);

// Runs `launch` once under `time_program` (GNU time) and returns the peak resident set in KiB.
// Fails also when the program exits with a status other than 0.
[[nodiscard]] errors::Result<long> PeakRssKiB(const Launch& launch, const std::string& time_program,
                                              const std::string& report_file);

// The first executable `name` on PATH, or empty.
std::string FindInPath(std::string_view name);

}  // namespace velto::bench
