/*
 * Gathers the values a request carries into one list, then writes each of them in each encoding
 * asked for. The list keeps a fixed order, query first and cookies last, and a value that occurs
 * twice is echoed twice. Encoding works byte by byte and knows nothing of character sets.
 */
#include "sandbox/echo.h"

#include <cstdio>

#include "sandbox/encoding.h"

namespace velto::sandbox {
namespace {

std::vector<std::string> EchoedValues(const HttpRequest& request) {
  std::vector<std::string> values;
  const Target target = SplitTarget(request.target);
  auto add_pairs = [&values](std::string_view text) -> Pairs {
    // Text with a malformed escape counts as having no pairs, so a body that is no form adds
    // nothing instead of failing the reply.
    Pairs pairs = DecodeForm(text).value_or(Pairs{});
    for (const auto& [name, value] : pairs) {
      if (!value.empty()) values.push_back(value);
    }
    return pairs;
  };
  add_pairs(target.query);
  const Pairs form = add_pairs(request.body);
  const std::string* user = nullptr;
  const std::string* password = nullptr;
  // The pointers refer into form, which outlives them. With a repeated name the last one wins, and
  // an empty username or password still makes a pair, such as "ann:".
  for (const auto& [name, value] : form) {
    if (name == "username") user = &value;
    if (name == "password") password = &value;
  }
  if (user != nullptr && password != nullptr) values.push_back(*user + ":" + *password);
  if (const std::string* authorization = request.Header("Authorization")) {
    values.push_back(*authorization);
    // "Basic abc" gives both the whole value and "abc"; a value without a blank is echoed once.
    const std::size_t blank = authorization->find(' ');
    if (blank != std::string::npos) values.push_back(authorization->substr(blank + 1));
  }
  if (const std::string* cookie = request.Header("Cookie")) {
    for (const auto& [name, value] : SplitRawPairs(*cookie)) values.push_back(value);
  }
  return values;
}

std::string EachByte(const std::string& value, const char* format) {
  std::string out;
  char piece[16];
  for (const unsigned char c : value) {
    (void)std::snprintf(piece, sizeof piece, format, c);
    out += piece;
  }
  return out;
}

}  // namespace

std::string Encoded(const std::string& value, Echo echo) {
  switch (echo) {
    case Echo::kAsIs:
      return value;
    case Echo::kUpperCase:
    case Echo::kLowerCase: {
      std::string out = value;
      for (char& c : out) {
        // Only ASCII letters change, whatever the locale; bytes of a UTF-8 sequence stay as they
        // are.
        if (echo == Echo::kUpperCase && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (echo == Echo::kLowerCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      }
      return out;
    }
    case Echo::kHexReferences:
      return EachByte(value, "&#x%02x;");
    case Echo::kDecimalReferences:
      return EachByte(value, "&#%d;");
    case Echo::kScriptEscapes:
      return EachByte(value, "\\x%02x");
    case Echo::kJsonEscapes:
      return EachByte(value, "\\u%04x");
    case Echo::kJsonSlashes: {
      std::string out;
      for (const char c : value) {
        if (c == '/') {
          out += "\\/";
        } else if (c == '=') {
          out += "\\u003d";
        } else {
          out += c;
        }
      }
      return out;
    }
    case Echo::kPercentTwice:
      // The second pass encodes the signs the first one wrote: "@" becomes "%40", then "%2540",
      // and a blank becomes "+", then "%2B".
      return PercentEncode(PercentEncode(value));
    case Echo::kBase64:
      return Base64(value);
  }
  return value;
}

std::string EchoText(const HttpRequest& request, const std::vector<Echo>& echoes) {
  std::string out;
  for (const std::string& value : EchoedValues(request)) {
    for (const Echo echo : echoes) out += "echo: " + Encoded(value, echo) + "\n";
  }
  return out;
}

}  // namespace velto::sandbox
