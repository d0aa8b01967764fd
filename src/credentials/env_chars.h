// The character classes of the .env format and the UTF-8 reading they need.
//
// Statements are found by skipping Unicode white space and values are trimmed of blanks, both
// judged per UTF-8 character; keys are judged byte by byte (see IsKeyByte).
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/utf8.h"

namespace velto::credentials {

using platform::utf8::DecodeLastRune;
using platform::utf8::DecodeRune;
using platform::utf8::Rune;

// Characters with the Unicode White_Space property, line feed included.
bool IsWhiteSpace(char32_t r);

// Tab, vertical tab, form feed, carriage return, space, U+0085 and U+00A0 (no line feed).
bool IsBlank(char32_t r);

// A byte allowed before the separator: ASCII letters and digits, '_', '.', the blank bytes,
// and the bytes that read as Latin-1 letters or numbers.
bool IsKeyByte(unsigned char b);

// `s` without the blanks at both ends.
std::string_view TrimBlanks(std::string_view s);

// `s` without the white space at its end.
std::string_view TrimTrailingWhiteSpace(std::string_view s);

}  // namespace velto::credentials
