/*
 * Rewrites control bytes one at a time and copies the rest; a backslash is not doubled, so the
 * result cannot be reliably turned back.
 */
#include "trace/one_line.h"

#include "platform/strings.h"

namespace velto::trace {

std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte is negative and would pass the test for below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      out += "\\x";
      platform::AppendHex(out, byte, 2);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace velto::trace
