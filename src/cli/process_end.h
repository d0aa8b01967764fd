// The one way out of the process once everything a run writes is written, short of the fatal
// line (velto::Fatal, whose exit is the normal one): after a run that succeeded, and after the
// reader closed standard output's pipe.
//
// Built with VELTO_FAST_EXIT (the default), the process ends without static destructors and
// library teardown: by then nothing is left to write, the session file is saved and synced, and
// that teardown is only time a user waits for. Without it (the sanitizer build, and the build
// scripts/memcheck runs) the exit is the normal one, so that leak checks see everything freed.
#pragma once

namespace velto::cli::process {

enum class Ending {
  kSuccess,     // exit status 0
  kClosedPipe,  // by SIGPIPE, as a closed pipe ends any Unix tool (141 in a shell)
};

// Ends the process as `ending` says. Standard output must be flushed and checked before
// (output::Finish), or be a pipe the reader closed: nothing is flushed here.
[[noreturn]] void End(Ending ending);

}  // namespace velto::cli::process
