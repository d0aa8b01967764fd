/*
 * Converts between raw bytes and their encoded text, with splitting kept apart from decoding. Form
 * text is cut into pairs first and each part is decoded afterwards, so an escaped separator stays
 * inside its value. Malformed escapes are reported through an empty optional, never passed on half
 * decoded.
 */
#include "sandbox/encoding.h"

#include <openssl/evp.h>

namespace velto::sandbox {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    // Shifting needs the unsigned value: the UTF-8 bytes C3 A9 become "%C3%A9", while a negative
    // char would give an index outside kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::optional<std::string> PercentDecode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must exist: in "%40" the last index is 2 and passes, while "%4" ends too early
      // and is malformed.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

Pairs SplitRawPairs(std::string_view text) {
  Pairs pairs;
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view piece = text.substr(0, amp);
    // The rest is taken before the empty piece is skipped, so the loop advances on "&&" too. After
    // the last piece the rest is empty and the loop ends.
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos) {
      pairs.emplace_back(std::string(piece), std::string());
    } else {
      pairs.emplace_back(std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1)));
    }
  }
  return pairs;
}

std::optional<Pairs> DecodeForm(std::string_view text) {
  Pairs decoded;
  // Splitting before decoding keeps "a=1%262" one pair with the value "1&2". One bad escape in any
  // key or value discards the whole form.
  for (const auto& [raw_key, raw_value] : SplitRawPairs(text)) {
    auto key = PercentDecode(raw_key, true);
    auto value = PercentDecode(raw_value, true);
    if (!key || !value) return std::nullopt;
    decoded.emplace_back(std::move(*key), std::move(*value));
  }
  return decoded;
}

std::string EncodeForm(const Pairs& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) {
    if (!out.empty()) out.push_back('&');
    out += PercentEncode(key);
    out.push_back('=');
    out += PercentEncode(value);
  }
  return out;
}

std::string Base64(std::string_view bytes) {
  // Each started group of 3 bytes takes 4 characters: 1 byte gives 4, 4 bytes give 8, none gives
  // 0. EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

Target SplitTarget(std::string_view target) {
  // Only the first "?" separates; later ones belong to the query. Both parts are views, so the
  // target's text must outlive them.
  const std::size_t mark = target.find('?');
  if (mark == std::string_view::npos) return {target, {}};
  return {target.substr(0, mark), target.substr(mark + 1)};
}

}  // namespace velto::sandbox
