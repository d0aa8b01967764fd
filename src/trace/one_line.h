// A text as one line of the trace: a line feed written "\n", a carriage return "\r" and every
// other control byte but the tab "\xNN", so that nothing a server sends can end a line and
// forge the next one.
#pragma once

#include <string>
#include <string_view>

namespace velto::trace {

std::string OneLine(std::string_view text);

}  // namespace velto::trace
