// Standard output of a run: the progress lines and the listing, and the check at its end that
// everything written reached the output.
//
// A failed write is not reported where it happens: the run goes on (the sign-in and the session
// save matter more than the lines about them). Finish, at the end of the run, reports the
// first failure with the system's reason in lower case, "write error: no space left on device".
// A reader that has gone (a closed pipe) ends the process by SIGPIPE, as for any Unix tool.
#pragma once

#include <ostream>
#include <string_view>

#include "errors/error.h"

namespace velto::platform::output {

// Writes `text` to standard output, buffered.
void Print(std::string_view text);

// Standard output as a stream, for code that writes to a stream it is given: what it writes
// goes out as Print writes it, and a flush (std::flush) flushes standard output, so that a
// progress line shows before the slow step it announces. Finish covers both. The stream itself
// never turns bad.
std::ostream& Stream();

// Flushes standard output; an error "write error: <reason>" when anything written since the
// start failed to reach it.
[[nodiscard]] errors::Status Finish();

}  // namespace velto::platform::output
