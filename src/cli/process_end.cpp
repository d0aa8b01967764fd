#include "cli/process_end.h"

#include <csignal>
#include <cstdlib>

namespace velto::cli::process {
namespace {

[[noreturn]] void Exit(int status) {
#ifdef VELTO_FAST_EXIT
  std::_Exit(status);
#else
  std::exit(status);
#endif
}

}  // namespace

void End(Ending ending) {
  // What must happen before the process ends, whichever the ending, belongs here.
  switch (ending) {
    case Ending::kSuccess:
      Exit(0);
    case Ending::kClosedPipe:
      // The reader gone is the only way here, and only while SIGPIPE had its default action
      // (output::HoldSigpipe), so that action ends the process now.
      (void)std::signal(SIGPIPE, SIG_DFL);
      (void)std::raise(SIGPIPE);
      break;
  }
  Exit(1);
}

}  // namespace velto::cli::process
