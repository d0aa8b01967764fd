/*
 * Classifies characters and trims text by those classes. Trimming decodes whole UTF-8 characters,
 * so a two-byte U+00A0 is dropped as one, while key bytes are judged singly.
 */
#include "credentials/env_chars.h"

#include <cstddef>

namespace velto::credentials {
namespace {

// `s` without the characters at its end for which `drop` holds.
template <class Pred>
std::string_view TrimEnd(std::string_view s, Pred drop) {
  while (!s.empty()) {
    const Rune rune = DecodeLastRune(s);
    if (!drop(rune.value)) break;
    s.remove_suffix(rune.width);
  }
  return s;
}

}  // namespace

bool IsWhiteSpace(char32_t r) {
  // Up to U+00A0 the line feed is all that sets white space apart from blanks.
  if (r <= 0xA0) return r == '\n' || IsBlank(r);
  return r == 0x1680 || (r >= 0x2000 && r <= 0x200A) || r == 0x2028 || r == 0x2029 || r == 0x202F ||
         r == 0x205F || r == 0x3000;
}

bool IsBlank(char32_t r) {
  return r == '\t' || r == '\v' || r == '\f' || r == '\r' || r == ' ' || r == 0x85 || r == 0xA0;
}

bool IsKeyByte(unsigned char b) {
  if (b < 0x80) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_' ||
           b == '.' || IsBlank(b);
  }
  // Judged per byte, a UTF-8 letter passes only if all its bytes do: "ê" (C3 AA) passes, "é" (C3
  // A9) fails at A9. D7 and F7 are the Latin-1 multiplication and division signs.
  return b == 0x85 || b == 0xA0 || b == 0xAA || b == 0xB2 || b == 0xB3 || b == 0xB5 || b == 0xB9 ||
         b == 0xBA || (b >= 0xBC && b <= 0xBE) || (b >= 0xC0 && b != 0xD7 && b != 0xF7);
}

std::string_view TrimBlanks(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const Rune rune = DecodeRune(s, begin);
    if (!IsBlank(rune.value)) break;
    begin += rune.width;
  }
  s.remove_prefix(begin);
  return TrimEnd(s, IsBlank);
}

std::string_view TrimTrailingWhiteSpace(std::string_view s) { return TrimEnd(s, IsWhiteSpace); }

}  // namespace velto::credentials
