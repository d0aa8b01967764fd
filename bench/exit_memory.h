// The memory of one run of a program as it stands when the program exits, read by its tracer.
//
// The program runs under ptrace with PTRACE_O_TRACEEXIT: the kernel stops it on its way out,
// before its memory is released, and its /proc files are read there: the peak resident set of
// the program itself (VmHWM of /proc/<pid>/status, which unlike the child's ru_maxrss holds
// nothing of the process it was forked from) and, from /proc/<pid>/smaps_rollup, its private
// pages (Private_Clean + Private_Dirty: pages no other process maps) and its proportional set
// (Pss: each page divided by the number of processes that map it, so it moves with whatever
// else runs). The program gets /dev/null for its standard input and output.
//
//   auto memory = bench::MemoryAtExit(harness.Velto(folder), work.File("run.out"));
//   if (memory) std::cout << memory->private_kib << " KiB private\n";
#pragma once

#include <string>

#include "bench/velto_runs.h"
#include "errors/error.h"

namespace velto::bench {

struct ExitMemory {
  long peak_kib = 0;     // VmHWM
  long private_kib = 0;  // Private_Clean + Private_Dirty
  long pss_kib = 0;      // Pss
};

// Runs `launch` to its end; fails unless it exits with status 0 and both files could be read
// at its exit. Its standard output and error go to `output`, for a run that fails.
[[nodiscard]] errors::Result<ExitMemory> MemoryAtExit(const Launch& launch,
                                                      const std::string& output);

}  // namespace velto::bench
