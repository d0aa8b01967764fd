// The fatal line: how libvelto ends the process on the rare failure it cannot hand back (no
// secure random bytes for an OAuth nonce), and how a program on it may end its own run alike.
#pragma once

#include <string_view>

namespace velto {

// Flushes standard output, writes "YYYY/MM/DD HH:MM:SS <message>\n" (local time; the line
// feed only when the message lacks one) on standard error and exits with status 1.
[[noreturn]] void Fatal(std::string_view message);

}  // namespace velto
