// The fatal line: "YYYY/MM/DD HH:MM:SS <message>\n" on standard error, local time, then exit 1
// (the normal exit: the library does not decide to skip its caller's teardown). It is libvelto's
// velto::Fatal too.
#pragma once

#include <string>
#include <string_view>

namespace velto::platform::log {

// The line as Fatal writes it, for the given local time. A line feed is added only when the
// message does not end with one.
std::string FatalLine(std::string_view message, const struct tm& local_time);

// Writes the fatal line for now and ends the process with exit status 1.
[[noreturn]] void Fatal(std::string_view message);

}  // namespace velto::platform::log
