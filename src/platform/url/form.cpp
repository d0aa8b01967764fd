/*
 * Writes and reads form-encoded text. Encoding passes each key and value through QueryEscape,
 * which escapes any "&", "=", "+" or "%" inside them, so the separators stay unambiguous.
 * DecodeForm goes the other way round: it cuts at the raw separators first and unescapes the
 * pieces after, so an escaped "&" cannot split a pair. A bad pair does not stop the loop; its
 * error travels beside the pairs that decoded.
 */
#include "platform/url/form.h"

#include <cstdio>

#include "platform/strings.h"

namespace velto::platform::url {
namespace {

bool IsKept(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `s` in double quotes, bytes outside printable ASCII as \xNN, so a hostile body cannot put
// raw bytes into a message.
std::string Quoted(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      // Room for the backslash, the "x", two digits and the closing NUL.
      char escaped[5];
      (void)std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    }
  }
  return out + "\"";
}

// The "%" at `at` and at most the two bytes after it, as the error shows them.
errors::Error EscapeError(std::string_view s, size_t at) {
  return errors::New("invalid URL escape " + Quoted(s.substr(at, 3)));
}

// Query-component unescaping: "+" is a space, "%XX" a byte.
[[nodiscard]] errors::Result<std::string> Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] != '%') {
      out += s[i];
    } else {
      // Both digits must be there: for "%4" at the end, i + 2 equals the size, so both read as -1
      // and the text is refused. "%2B" gives 2 * 16 + 11 = 43, a "+" that is appended as it is and
      // not read again as a space.
      const int high = i + 2 < s.size() ? HexValue(s[i + 1]) : -1;
      const int low = i + 2 < s.size() ? HexValue(s[i + 2]) : -1;
      if (high < 0 || low < 0) {
        return errors::Fail(EscapeError(s, i));
      }
      out += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return out;
}

}  // namespace

std::string QueryEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsKept(byte)) {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      AppendHex(out, byte, 2, HexCase::kUpper);
    }
  }
  return out;
}

std::string EncodeForm(const std::map<std::string, std::string>& fields) {
  std::string out;
  for (const auto& [key, value] : fields) {
    // Each pair adds at least its "=", so the text is empty only before the first one, even when a
    // key is empty.
    if (!out.empty()) {
      out += '&';
    }
    out += QueryEscape(key) + "=" + QueryEscape(value);
  }
  return out;
}

DecodedForm DecodeForm(std::string_view text) {
  DecodedForm form;
  while (!text.empty()) {
    const size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    // The text moves past this pair before any continue below, so the loop always advances.
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (pair.empty()) {
      continue;
    }
    const size_t eq = pair.find('=');
    const std::string_view raw_key = pair.substr(0, eq);
    const std::string_view raw_value =
        eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    auto key = Unescape(raw_key);
    // A failed key stands in for the value's result, so the one check below covers both and the
    // key's error comes first.
    auto value = key ? Unescape(raw_value) : key;
    if (!value) {
      if (!form.error) {
        form.error = value.error();
      }
      continue;
    }
    form.values.emplace_back(std::move(*key), std::move(*value));
  }
  return form;
}

std::string FirstValue(const Values& values, std::string_view key) {
  for (const auto& [k, v] : values) {
    if (k == key) {
      return v;
    }
  }
  return "";
}

}  // namespace velto::platform::url
