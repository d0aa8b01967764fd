/*
 * Writes texts as JSON string literals and picks the scalar values back out of a JSON text in one
 * forward scan. No tree is built and nesting is not tracked: a string counts as a key when a colon
 * follows it. A string value with an escape is listed twice, first raw and then decoded.
 */
#include "sandbox/json_text.h"

namespace velto::sandbox {

std::string JsonQuote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : text) {
    // The unsigned copy keeps UTF-8 bytes from 0x80 up out of the branch below 0x20, where a
    // negative char would index kHex out of range.
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0x0F]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

namespace {

// A string's content between its quotes, decoded: the simple escapes and \uXXXX below U+0800
// (as the sandbox's documents use them) written as UTF-8.
std::string Unescaped(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      out += raw[i];
      continue;
    }
    const char e = raw[++i];
    if (e == 'u' && i + 4 < raw.size()) {
      const unsigned code = std::stoul(std::string(raw.substr(i + 1, 4)), nullptr, 16);
      i += 4;
      // U+00E9 takes the two-byte form: 0xC0 | 3 gives 0xC3 and 0x80 | 0x29 gives 0xA9.
      if (code < 0x80) {
        out += static_cast<char>(code);
      } else {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
      }
      continue;
    }
    out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
  }
  return out;
}

}  // namespace

std::vector<std::string> JsonValues(std::string_view json) {
  std::vector<std::string> values;
  std::size_t i = 0;
  while (i < json.size()) {
    const char c = json[i];
    if (c == '"') {
      // An escape is stepped over as a pair, so \" does not end the string.
      std::size_t end = i + 1;
      while (end < json.size() && json[end] != '"') end += json[end] == '\\' ? 2 : 1;
      const std::string_view raw = json.substr(i + 1, end - i - 1);
      std::size_t next = json.find_first_not_of(" \t\r\n", end + 1);
      if (next == std::string_view::npos || json[next] != ':') {
        values.emplace_back(raw);
        if (raw.find('\\') != std::string_view::npos) values.push_back(Unescaped(raw));
      }
      i = end + 1;
    } else if (c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' || c == 'n') {
      const std::size_t end = json.find_first_of(",]} \t\r\n", i);
      // When the text ends with the scalar, end is npos: substr clamps the length and the loop
      // stops.
      values.emplace_back(json.substr(i, end - i));
      i = end;
    } else {
      ++i;
    }
  }
  return values;
}

}  // namespace velto::sandbox
