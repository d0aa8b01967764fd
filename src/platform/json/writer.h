// Writing records whose members are all text as indented JSON (the session file's form).
//
// WriteIndented(record) gives "{", then one line per field in table order, `  "key": "value"` with
// a comma on all but the last, then "}"; lines end in a single line feed, the last one in none.
// Strings are escaped as AppendQuoted says. Writing cannot fail.
#pragma once

#include <string>
#include <string_view>

#include "platform/json/field_table.h"

namespace velto::platform::json {

// Appends `text` to `out` as a JSON string in double quotes. " and \ get a backslash; backspace,
// form feed, line feed, carriage return and tab are written \b \f \n \r \t; other characters
// below U+0020 and <, > and & are written \u00xx in lower-case hexadecimal; U+2028 and U+2029 are
// written \u2028 and \u2029; each byte that is not part of valid UTF-8 is written \ufffd; all else
// is copied unchanged.
void AppendQuoted(std::string& out, std::string_view text);

namespace detail {

// The record described by `table`, every field of which is text.
std::string WriteTextRecord(const Table& table, const void* record);

constexpr bool AllText(const Table& table) {
  for (const Field& field : table.fields) {
    if (field.kind != Kind::kText) return false;
  }
  return !table.fields.empty();
}
}  // namespace detail

template <class T>
std::string WriteIndented(const T& record) {
  static_assert(detail::AllText(JsonTable(static_cast<const T*>(nullptr))),
                "only records whose fields are all text are written");
  return detail::WriteTextRecord(JsonTable(static_cast<const T*>(nullptr)), &record);
}

}  // namespace velto::platform::json
