// The %q form of a text in Velto's messages: quoted, escaped, safe to print.
#pragma once

#include <string>
#include <string_view>

namespace velto::platform::text {

// `s` in double quotes with backslash escapes for quotes, backslashes and characters that
// cannot be printed (a line feed as \n, other controls as \xNN or \uNNNN); printable
// characters, multi-byte UTF-8 included, stay as they are; a byte that is no valid UTF-8 is
// written \xNN.
std::string Quote(std::string_view s);

// The UTF-8 text of one byte read as a Latin-1 character (0xE9 gives "é").
std::string Latin1Char(unsigned char byte);

}  // namespace velto::platform::text
