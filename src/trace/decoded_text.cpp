/*
 * Undoes one layer of percent, HTML and backslash escapes while recording where each decoded byte
 * came from. DecodeOnce walks the text and asks EscapeAt at each position; the first character
 * selects the parser, which returns the decoded bytes and the length they had in the original, or
 * nullopt when the characters are no complete escape. Those characters are then copied one by one.
 * Nested escapes need another call on the result.
 */
#include "trace/decoded_text.h"

#include <array>
#include <optional>
#include <utility>

namespace velto::trace {
namespace {

// Returns -1 for anything that is no digit. Decimal readers share it, so callers must also refuse
// values not below their base.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of `digits` hexadecimal (or decimal) digits at `at`, if all are there.
std::optional<std::uint32_t> Number(std::string_view text, std::size_t at, std::size_t digits,
                                    int base) {
  // A number cut short by the end of the text is refused whole, so "%4" at the end stays as it is.
  if (at + digits > text.size()) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    const int d = HexDigit(text[i]);
    if (d < 0 || d >= base) return std::nullopt;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
  }
  return value;
}

// As many digits of `base` as stand at `at`, at most `longest`: their value and count.
std::pair<std::uint32_t, std::size_t> Digits(std::string_view text, std::size_t at, int base,
                                             std::size_t longest) {
  // Eight hexadecimal digits, the most a caller here asks for, just fill the 32 bits, so the value
  // cannot overflow.
  std::uint32_t value = 0;
  std::size_t n = 0;
  while (at + n < text.size() && n < longest) {
    const int d = HexDigit(text[at + n]);
    if (d < 0 || d >= base) break;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
    ++n;
  }
  return {value, n};
}

// Surrogates and values above 0x10FFFF have no UTF-8 form and become U+FFFD. Otherwise the size of
// the value sets the byte count: 0xE9 is below 0x800 and gives C3 A9, 0x20AC is below 0x10000 and
// gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// What one escape at `at` reads as: its decoded bytes and its length in the original.
struct Escape {
  std::string bytes;
  std::size_t length = 0;
};

Escape CodePoint(std::uint32_t cp, std::size_t length) {
  Escape e;
  AppendUtf8(e.bytes, cp);
  e.length = length;
  return e;
}

// The named references of HTML that stand for ASCII characters, and the non-breaking space.
std::optional<Escape> NamedReference(std::string_view text, std::size_t at) {
  static constexpr std::array<std::pair<std::string_view, char>, 33> kNames = {{
      {"amp", '&'},    {"lt", '<'},     {"gt", '>'},     {"quot", '"'},   {"apos", '\''},
      {"commat", '@'}, {"period", '.'}, {"colon", ':'},  {"sol", '/'},    {"bsol", '\\'},
      {"num", '#'},    {"plus", '+'},   {"equals", '='}, {"lowbar", '_'}, {"excl", '!'},
      {"quest", '?'},  {"percnt", '%'}, {"dollar", '$'}, {"lpar", '('},   {"rpar", ')'},
      {"ast", '*'},    {"comma", ','},  {"semi", ';'},   {"lsqb", '['},   {"rsqb", ']'},
      {"lcub", '{'},   {"rcub", '}'},   {"verbar", '|'}, {"grave", '`'},  {"Hat", '^'},
      {"hyphen", '-'}, {"dash", '-'},   {"Tab", '\t'},
  }};
  const std::string_view rest = text.substr(at + 1);
  for (const auto& [name, c] : kNames) {
    // The ";" must follow directly, so a name never matches just the start of a longer one. The
    // length adds 2 for "&" and ";", which makes 5 for "&amp;".
    if (rest.starts_with(name) && rest.substr(name.size()).starts_with(';')) {
      return Escape{std::string(1, c), name.size() + 2};
    }
  }
  // U+00A0 takes two bytes in UTF-8, so it cannot stand in the table of single characters.
  if (rest.starts_with("nbsp;")) return CodePoint(0xA0, 6);
  // The five that HTML also reads without their ";".
  for (const auto& [name, c] : std::array<std::pair<std::string_view, char>, 4>{
           {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}}}) {
    // Reached only when no form with ";" matched, so "&amp;" has already been taken with its ";".
    // Here "&ampx" gives "&" with length 4, and the "x" is read next.
    if (rest.starts_with(name)) return Escape{std::string(1, c), name.size() + 1};
  }
  return std::nullopt;
}

// "&#64;", "&#x40;" (the ";" may be missing) or a named reference.
std::optional<Escape> CharacterReference(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size()) return std::nullopt;
  if (text[at + 1] != '#') return NamedReference(text, at);
  const bool hex = at + 2 < text.size() && (text[at + 2] == 'x' || text[at + 2] == 'X');
  const std::size_t first = at + (hex ? 3 : 2);
  // At most eight digits are taken; a ninth would stay behind as ordinary text.
  const auto [value, n] = Digits(text, first, hex ? 16 : 10, 8);
  if (n == 0) return std::nullopt;
  // For "&#x40;" at 0, the digits start at 3 and there are 2 of them, giving 5, then 6 with the
  // ";"; the value 0x40 is "@".
  std::size_t length = first + n - at;
  if (first + n < text.size() && text[first + n] == ';') ++length;
  return CodePoint(value, length);
}

// "\uD83D\uDE00": a surrogate pair, else one unit.
Escape UnicodeUnit(std::string_view text, std::size_t at, std::uint32_t unit) {
  // The caller has already read four digits, so at + 6 is within the text or at its end and substr
  // cannot throw.
  if (unit >= 0xD800 && unit <= 0xDBFF && text.substr(at + 6).starts_with("\\u")) {
    if (const auto low = Number(text, at + 8, 4, 16); low && *low >= 0xDC00 && *low <= 0xDFFF) {
      // For the pair D83D DE00: 0x3D shifted by 10 is 0xF400, plus 0x200 and 0x10000 gives
      // 0x1F600. The length 12 covers both units.
      return CodePoint(0x10000 + ((unit - 0xD800) << 10) + (*low - 0xDC00), 12);
    }
  }
  // A surrogate without its partner also ends here and comes out as U+FFFD.
  return CodePoint(unit, 6);
}

// A backslash escape of JSON or JavaScript.
std::optional<Escape> BackslashEscape(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size()) return std::nullopt;
  const char c = text[at + 1];
  switch (c) {
    case 'x':
      if (const auto v = Number(text, at + 2, 2, 16)) return Escape{std::string(1, char(*v)), 4};
      return std::nullopt;
    case 'u':
      if (at + 2 < text.size() && text[at + 2] == '{') {
        const auto [value, n] = Digits(text, at + 3, 16, 6);
        if (n > 0 && at + 3 + n < text.size() && text[at + 3 + n] == '}') {
          return CodePoint(value, n + 4);
        }
        return std::nullopt;
      }
      if (const auto v = Number(text, at + 2, 4, 16)) return UnicodeUnit(text, at, *v);
      return std::nullopt;
    case 'n':
      return Escape{"\n", 2};
    case 'r':
      return Escape{"\r", 2};
    case 't':
      return Escape{"\t", 2};
    case 'b':
      return Escape{"\b", 2};
    case 'f':
      return Escape{"\f", 2};
    case 'v':
      return Escape{"\v", 2};
    case '0':
      // Built by count, since a string made from the literal "\0" would be empty.
      return Escape{std::string(1, '\0'), 2};
    case '/':
    // Both backslashes are consumed together, so the second cannot start an escape with the
    // character after it.
    case '\\':
    case '"':
    case '\'':
      return Escape{std::string(1, c), 2};
    default:
      return std::nullopt;
  }
}

std::optional<Escape> EscapeAt(std::string_view text, std::size_t at) {
  switch (text[at]) {
    case '%':
      // The result is a raw byte, so a UTF-8 character written as several percent escapes comes
      // together byte by byte.
      if (const auto v = Number(text, at + 1, 2, 16)) return Escape{std::string(1, char(*v)), 3};
      return std::nullopt;
    case '&':
      return CharacterReference(text, at);
    case '\\':
      return BackslashEscape(text, at);
    default:
      return std::nullopt;
  }
}

}  // namespace

// `text`, `begin` and `end` stay equally long: entry i gives the original range behind decoded
// byte i. "a%40b" becomes "a@b" with begin 0, 1, 4 and end 1, 4, 5. Decoding is a single pass, so
// "%2540" becomes "%40" and not "@".
DecodedText DecodeOnce(std::string_view text) {
  DecodedText out;
  // No escape decodes to more bytes than it occupies, so these reservations are enough.
  out.text.reserve(text.size());
  out.begin.reserve(text.size());
  out.end.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto escape = EscapeAt(text, at);
    const std::size_t length = escape ? escape->length : 1;
    const std::string_view bytes = escape ? std::string_view(escape->bytes) : text.substr(at, 1);
    // The bytes of one escape all get the same range, that of the whole escape.
    for (const char b : bytes) {
      out.text += b;
      out.begin.push_back(static_cast<std::uint32_t>(at));
      out.end.push_back(static_cast<std::uint32_t>(at + length));
    }
    out.changed = out.changed || escape.has_value();
    // The length is at least 1, so the loop always moves forward.
    at += length;
  }
  return out;
}

}  // namespace velto::trace
