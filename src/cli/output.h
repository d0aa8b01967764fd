// Standard output of a run: the progress lines and the listing, and the check at its end that
// everything written reached the output.
//
// A failed write is not reported where it happens: the run goes on (the sign-in and the session
// save matter more than the lines about them). Finish, at the end of the run, reports the
// first failure with the system's reason in lower case, "write error: no space left on device".
// A reader that has gone (a closed pipe) is no failure of the run: with SIGPIPE held, nothing
// more is written, the run saves what it has, skips what would only be output and then ends by
// SIGPIPE, as a closed pipe ends any Unix tool.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace velto::cli::output {

// Call first thing: when SIGPIPE has its default action and is not blocked, as a shell starts
// a program, it is ignored from now on, so that a write to a closed pipe fails with EPIPE
// instead of ending the process. One that the caller set otherwise is left as it is: a process
// that ignores SIGPIPE asks for EPIPE, which then counts as any failed write.
void HoldSigpipe();

// Call first thing, before anything opens a file: a standard descriptor closed at start gets
// /dev/null, so that no file or socket the run opens takes its number (standard output would
// otherwise be whatever came next, such as libcurl's resolver socket). A standard output that
// was closed stays a failure of the run: Finish reports "write error: bad file descriptor".
void FillClosedStandardDescriptors();

// True once a write failed because the reader closed the pipe while SIGPIPE was held. Nothing
// more is written; the run should end by process::End(Ending::kClosedPipe) (process_end.h).
bool ReaderGone();

// Writes `text` to standard output, buffered; nothing once the reader has gone.
void Print(std::string_view text);

// Standard output as a stream, for code that writes to a stream it is given: what it writes
// goes out as Print writes it, and a flush (std::flush) flushes standard output, so that a
// progress line shows before the slow step it announces. Finish covers both. The stream itself
// never turns bad.
std::ostream& Stream();

// Flushes standard output; the failure's text "write error: <reason>" when anything written
// since the start failed to reach it, else none.
[[nodiscard]] std::optional<std::string> Finish();

}  // namespace velto::cli::output
