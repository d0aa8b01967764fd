/*
 * Decodes forward from a lead byte, which fixes the width, the first value bits and the smallest
 * value allowed. The backward reader only guesses a start and has DecodeRune confirm it, so both
 * follow the same validity rules.
 */
#include "platform/utf8.h"

namespace velto::platform::utf8 {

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
    return {kInvalid, 1};
  }
  if (s.size() - pos < width) return {kInvalid, 1};
  for (std::size_t i = 1; i < width; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return {kInvalid, 1};
    value = (value << 6) | (b & 0x3F);
  }
  // E0 80 80 has the right shape but gives 0, below the 0x800 minimum for three bytes, so it is
  // refused as overlong.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return {kInvalid, 1};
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
  // A lone non-ASCII byte starts the search at -1, which is why the positions are signed.
  if (start < 0) start = 0;
  const Rune rune = DecodeRune(s, static_cast<std::size_t>(start));
  // In C3 A9 80 the search reaches C3, whose character ends after two bytes, not three, so the
  // last byte stands alone as invalid.
  if (start + static_cast<std::ptrdiff_t>(rune.width) != end) return {kInvalid, 1};
  return rune;
}

}  // namespace velto::platform::utf8
