// Reading UTF-8 one character at a time. Overlong forms, surrogates and values past U+10FFFF
// are invalid; a byte that starts no valid sequence is read as one invalid character, one byte
// wide, so every text can be walked to its end.
#pragma once

#include <cstddef>
#include <string_view>

namespace velto::platform::utf8 {

struct Rune {
  char32_t value;  // kInvalid for a byte that starts no valid sequence
  std::size_t width;
};

inline constexpr char32_t kInvalid = 0xFFFFFFFF;

// The character at `pos` of `s` (pos < s.size()).
Rune DecodeRune(std::string_view s, std::size_t pos);

// The character that ends `s` (non-empty), found the way a backward reader finds it: a byte
// that ends no valid sequence is a character of its own.
Rune DecodeLastRune(std::string_view s);

}  // namespace velto::platform::utf8
