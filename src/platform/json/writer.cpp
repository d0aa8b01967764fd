/*
 * Builds indented JSON from a record's field table and escapes its strings. WriteTextRecord walks
 * the table in order and passes each key and member to AppendQuoted, which sends ASCII through
 * AppendAscii and decodes everything else as UTF-8.
 */
#include "platform/json/writer.h"

#include <cstddef>

#include "platform/strings.h"
#include "platform/utf8.h"

namespace velto::platform::json {
namespace {

void AppendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  AppendHex(out, code, 4);
}

// Appends the ASCII character `c`, escaped where it must be.
void AppendAscii(std::string& out, char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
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
    case '<':
    case '>':
    case '&':
      AppendUnicodeEscape(out, static_cast<unsigned char>(c));
      return;
    default:
      if (static_cast<unsigned char>(c) < 0x20) {
        AppendUnicodeEscape(out, static_cast<unsigned char>(c));
      } else {
        out += c;
      }
  }
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      AppendAscii(out, text[at++]);
      continue;
    }
    // Bytes from 0x80 up are decoded as a whole character, since U+2028 is recognisable only from
    // its three bytes E2 80 A8 together. The loop advances by the decoded width.
    const utf8::Rune rune = utf8::DecodeRune(text, at);
    if (rune.value == utf8::kInvalid) {
      out += "\\ufffd";
    } else if (rune.value == 0x2028 || rune.value == 0x2029) {
      AppendUnicodeEscape(out, rune.value);
    } else {
      out += text.substr(at, rune.width);
    }
    at += rune.width;
  }
  out += '"';
}

namespace detail {

std::string WriteTextRecord(const Table& table, const void* record) {
  // The accessors take a mutable record; the members are only read here.
  void* members = const_cast<void*>(record);
  std::string out = "{\n";
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    const Field& field = table.fields[i];
    out += "  ";
    AppendQuoted(out, field.key);
    out += ": ";
    // This cast is valid only for kText fields; WriteIndented checks that at compile time, so a
    // direct caller must ensure it.
    AppendQuoted(out, *static_cast<const std::string*>(field.member(members)));
    // The last field gets no comma, as JSON forbids a trailing one.
    out += i + 1 < table.fields.size() ? ",\n" : "\n";
  }
  out += '}';
  return out;
}

}  // namespace detail

}  // namespace velto::platform::json
