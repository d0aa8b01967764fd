/*
 * Makes text visible in double quotes, escaping what would not show or would be ambiguous. Quote
 * decodes one UTF-8 character at a time, copies it if IsPrintable accepts it and otherwise leaves
 * it to AppendEscape. Latin1Char stands apart and turns a single byte into UTF-8.
 */
#include "platform/quote.h"

#include <cstddef>

#include "platform/strings.h"
#include "platform/utf8.h"

namespace velto::platform::text {
namespace {

using utf8::kInvalid;
using utf8::Rune;
// Both ends are included.
struct Range {
  char32_t first, last;
};

// Characters above U+009F that are not shown as they are: spaces other than U+0020, format
// characters, private use and noncharacters. Unassigned code points are not listed.
constexpr Range kUnprintable[] = {
    {0x00A0, 0x00A0},   {0x00AD, 0x00AD},    {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},    {0x0890, 0x0891},   {0x08E2, 0x08E2},
    {0x1680, 0x1680},   {0x180E, 0x180E},    {0x2000, 0x200F},   {0x2028, 0x202F},
    {0x205F, 0x206F},   {0x3000, 0x3000},    {0xE000, 0xF8FF},   {0xFDD0, 0xFDEF},
    {0xFEFF, 0xFEFF},   {0xFFF0, 0xFFFB},    {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},  {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F}, {0xF0000, 0x10FFFF},
};

bool IsPrintable(char32_t r) {
  if (r < 0x20 || (r >= 0x7F && r <= 0x9F)) return false;
  // The mask drops the plane and the lowest bit, so U+1FFFE and U+1FFFF both reduce to 0xFFFE.
  if ((r & 0xFFFE) == 0xFFFE) return false;  // U+xFFFE and U+xFFFF of every plane
  for (const Range& range : kUnprintable) {
    if (r >= range.first && r <= range.last) return false;
  }
  return true;
}

// The escape of a character that is not printed as it stands.
void AppendEscape(std::string& out, char32_t r) {
  switch (r) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
    default:
      break;
  }
  if (r < 0x20 || r == 0x7F) {
    out += "\\x";
    AppendHex(out, r, 2);
  } else if (r < 0x10000) {
    out += "\\u";
    AppendHex(out, r, 4);
  } else {
    out += "\\U";
    AppendHex(out, r, 8);
  }
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out = "\"";
  while (!s.empty()) {
    const Rune rune = utf8::DecodeRune(s, 0);
    // Invalid input is shown by its raw byte, so the original can still be read from the result.
    if (rune.value == kInvalid) {
      out += "\\x";
      AppendHex(out, static_cast<unsigned char>(s[0]), 2);
    } else if (rune.value == '"' || rune.value == '\\') {
      out += '\\';
      out += static_cast<char>(rune.value);
    } else if (IsPrintable(rune.value)) {
      out.append(s.substr(0, rune.width));
    } else {
      AppendEscape(out, rune.value);
    }
    s.remove_prefix(rune.width);
  }
  out += '"';
  return out;
}

// Latin-1 byte values equal the code points U+0000 to U+00FF, so two UTF-8 bytes are enough: 0xE9
// becomes C3 (0xC0 | 3) and A9 (0x80 | 0x29).
std::string Latin1Char(unsigned char byte) {
  if (byte < 0x80) return std::string(1, static_cast<char>(byte));
  return {static_cast<char>(0xC0 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
}

}  // namespace velto::platform::text
