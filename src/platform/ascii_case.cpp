/*
 * Folds case by plain byte arithmetic, with no locale involved: 'C' is 67, and 67 - 65 + 97 gives
 * 99, 'c'.
 */
#include "platform/ascii_case.h"

#include <algorithm>

namespace velto::platform {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiLower(std::string_view s) {
  std::string lower(s);
  std::ranges::transform(lower, lower.begin(), [](char c) { return AsciiLower(c); });
  return lower;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Views of different lengths compare unequal.
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace velto::platform
