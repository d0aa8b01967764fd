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

Rune DecodeRune(std::string_view s, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t width = 0;
  char32_t value = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    width = 2, value = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    width = 3, value = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    width = 4, value = b0 & 0x07, min = 0x10000;
  } else {
    return {kNoRune, 1};
  }
  if (s.size() - pos < width) return {kNoRune, 1};
  for (std::size_t i = 1; i < width; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return {kNoRune, 1};
    value = (value << 6) | (b & 0x3F);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return {kNoRune, 1};
  }
  return {value, width};
}

Rune DecodeLastRune(std::string_view s) {
  const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(s.size());
  const auto last = static_cast<unsigned char>(s[end - 1]);
  if (last < 0x80) return {last, 1};
  // Back to the nearest byte that can start a sequence, at most four bytes from the end.
  const std::ptrdiff_t limit = end >= 4 ? end - 4 : 0;
  std::ptrdiff_t start = end - 2;
  while (start >= limit && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  if (start < 0) start = 0;
  const Rune rune = DecodeRune(s, static_cast<std::size_t>(start));
  if (start + static_cast<std::ptrdiff_t>(rune.width) != end) return {kNoRune, 1};
  return rune;
}

bool IsWhiteSpace(char32_t r) {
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
