// Text forms used in the system's messages and listing.
#pragma once

#include <cstdint>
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

// Whole seconds as duration text: "0s", "45s", "12m3s", "1h0m0s", "25h0m0s"; a negative count
// is written with a leading "-".
std::string DurationText(std::int64_t seconds);

// `value` in fixed-point notation with exactly two decimals, correctly rounded
// (exact halves to even).
std::string Fixed2(double value);

}  // namespace velto::platform::text
