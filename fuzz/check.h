// What every fuzz target shares: stating an invariant of the code under test.
//
// A broken invariant prints what was expected and where, then aborts, so libFuzzer keeps the
// input as a crash and the run fails like any sanitizer report.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <source_location>

namespace velto::fuzz {

inline void Require(bool holds, const char* what,
                    std::source_location where = std::source_location::current()) {
  if (holds) return;
  (void)std::fprintf(stderr, "invariant broken: %s (%s:%u)\n", what, where.file_name(),
                     static_cast<unsigned>(where.line()));
  std::abort();
}

}  // namespace velto::fuzz
