// ASCII letter case, as protocol names (header names, URL schemes, host names) and the JSON
// key rules compare it: "A" to "Z" fold onto "a" to "z" and every other byte stays as it is,
// whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace velto::platform {

char AsciiLower(char c);

// `s` with its ASCII letters in lower case.
std::string AsciiLower(std::string_view s);

// `a` and `b` are equal once their ASCII letters are in lower case.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace velto::platform
