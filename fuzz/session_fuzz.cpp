// The session file round trip on arbitrary texts: what the writer gives is five lines of JSON
// that the reader takes back, with each byte that is not valid UTF-8 read back as U+FFFD.
//
// Input: the domain and the user name as libFuzzer's length-prefixed strings, then the token.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "platform/json/decode.h"
#include "platform/json/writer.h"
#include "types/session_data.h"

namespace {

namespace json = velto::platform::json;
using velto::fuzz::Require;

// The length of the well-formed UTF-8 character at the front of `s`, or 0 when there is none.
std::size_t CharLength(std::string_view s) {
  const auto lead = static_cast<unsigned char>(s[0]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(s[i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return code >= least && code <= 0x10FFFF && !surrogate ? length : 0;
}

// `s` as it should read back: every byte outside a well-formed character becomes U+FFFD.
std::string Repaired(std::string_view s) {
  std::string out;
  while (!s.empty()) {
    const std::size_t length = CharLength(s);
    out += length == 0 ? std::string_view("\xEF\xBF\xBD") : s.substr(0, length);
    s.remove_prefix(std::max<std::size_t>(length, 1));
  }
  return out;
}

void CheckWrittenText(const std::string& text) {
  Require(std::count(text.begin(), text.end(), '\n') == 4, "the session text has five lines");
  Require(text.front() == '{' && text.back() == '}', "one object, no final line feed");
  Require(Repaired(text) == text, "the session text is valid UTF-8");
  Require(std::none_of(text.begin(), text.end(),
                       [](char c) {
                         return c == '<' || c == '>' || c == '&' ||
                                (static_cast<unsigned char>(c) < 0x20 && c != '\n');
                       }),
          "<, > and & and control characters are escaped");
  Require(text.find("\xE2\x80\xA8") == std::string::npos &&
              text.find("\xE2\x80\xA9") == std::string::npos,
          "line and paragraph separators are escaped");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  velto::types::SessionData session;
  session.Domain = input.ConsumeRandomLengthString();
  session.Username = input.ConsumeRandomLengthString();
  session.AuthToken = input.ConsumeRemainingBytesAsString();

  const std::string text = json::WriteIndented(session);
  CheckWrittenText(text);
  const auto read = json::DecodeWhole<velto::types::SessionData>(text);
  Require(read.has_value(), "the written session reads back");
  Require(read->Domain == Repaired(session.Domain), "the domain reads back");
  Require(read->Username == Repaired(session.Username), "the user name reads back");
  Require(read->AuthToken == Repaired(session.AuthToken), "the token reads back");
  return 0;
}
