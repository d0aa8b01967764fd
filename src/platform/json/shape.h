// The structure of a JSON text without its values, for a transcript that must not hold them:
// keys, and for each value its JSON type, with a string's length and an array's count.
//
//   {"name":"Ann","tags":["a","bc"],"age":3}  ->  {"name": string(3), "tags": array(2)
//   [string(1), string(2)], "age": number}
//
// The text is read like a body the client decodes: its first value, white space around it
// allowed. What cannot be read is reported as the byte offset where reading stopped, never
// with any of its text. Keys are shown JSON-escaped; values only where `shown` asks for them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace velto::platform::json {

struct Shape {
  bool ok = false;
  std::string text;          // the structure, when ok
  std::size_t offset = 0;    // where reading failed, when not ok
  std::size_t trailing = 0;  // bytes after the first value and the white space after it
};

// Called with the key and the decoded value of each string that is an object member.
using StringSeen = std::function<void(std::string_view key, std::string_view value)>;

// Whether the string values of members of this key are shown, JSON-escaped, in place of their
// type and length: a refusal's reason, say.
using KeyShown = std::function<bool(std::string_view key)>;

// The structure of `text`; `seen`, when given, learns each string member on the way.
Shape ShapeOf(std::string_view text, const StringSeen& seen = {}, const KeyShown& shown = {});

}  // namespace velto::platform::json
