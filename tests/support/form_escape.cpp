/*
 * Escapes byte by byte, so a UTF-8 character of several bytes becomes one %XX group for each.
 */
#include "tests/support/form_escape.h"

#include <cctype>

namespace velto::test_support {

std::string FormEscape(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes above 127 stay valid for isalnum and as table indices.
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      // "@" is 0x40, so its halves 4 and 0 give "%40".
      out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

}  // namespace velto::test_support
