// The character classes of the .env format and the UTF-8 reading they need.
//
// Statements are found by skipping Unicode white space and values are trimmed of blanks, both
// judged per UTF-8 character; keys are judged byte by byte (see IsKeyByte).
#pragma once

#include <cstddef>
#include <string_view>

namespace velto::credentials {

struct Rune {
  char32_t value;  // kNoRune for a byte that starts no valid UTF-8 sequence
  std::size_t width;
};

inline constexpr char32_t kNoRune = 0xFFFFFFFF;

// The UTF-8 character at `pos` of `s` (pos < s.size()); an invalid sequence is one byte wide.
Rune DecodeRune(std::string_view s, std::size_t pos);

// The UTF-8 character that ends `s` (non-empty), found the way a backward reader finds it:
// a byte that ends no valid sequence is a character of its own.
Rune DecodeLastRune(std::string_view s);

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
