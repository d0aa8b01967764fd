/*
 * Turns a JSON text into a description of its structure in one pass of Boost.JSON's event parser,
 * building no document. The parser calls ShapeHandler at each key, value and bracket; the handler
 * appends to one string and keeps a stack of open containers for separators and array positions.
 * ShapeOf takes that string once a whole first value has been read, and otherwise reports how far
 * the parser got. The contents of string values leave only through the caller's callback.
 */
#include "platform/json/shape.h"

#include <boost/json/basic_parser_impl.hpp>
#include <exception>
#include <vector>

#include "platform/strings.h"

namespace velto::platform::json {
namespace {

using boost::system::error_code;
using JsonView = boost::json::string_view;

// Deeper nesting stops the parser with an error, so ShapeOf then returns an offset and no
// structure.
constexpr std::size_t kMaxDepth = 64;

// Writes the structure as the parser's events arrive.
class ShapeHandler {
 public:
  // The parser needs these four limits from its handler; the largest size_t switches them off.
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  explicit ShapeHandler(const StringSeen* seen) : seen_(seen) {}
  std::string& text() { return text_; }

  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }
  bool on_comment_part(JsonView, error_code&) { return true; }
  bool on_comment(JsonView, error_code&) { return true; }

  bool on_object_begin(error_code&) {
    Value();
    text_ += '{';
    open_.push_back({text_.size(), false, 0});
    return true;
  }
  bool on_object_end(std::size_t, error_code&) {
    open_.pop_back();
    text_ += '}';
    return true;
  }
  bool on_array_begin(error_code&) {
    Value();
    open_.push_back({text_.size(), true, 0});
    text_ += '[';
    return true;
  }
  bool on_array_end(std::size_t count, error_code&) {
    const std::size_t at = open_.back().start;
    open_.pop_back();
    // The count is known only at the closing bracket, so it goes in front of the `[` written
    // earlier: `[boolean, null` becomes `array(2)[boolean, null`. Enclosing containers start at or
    // before this position, so their stored starts stay right.
    text_.insert(at, "array(" + std::to_string(count) + ")");
    text_ += ']';
    return true;
  }

  // A key may arrive in pieces, and on_key receives just the last one, so both append to key_.
  bool on_key_part(JsonView s, std::size_t, error_code&) {
    key_.append(s.data(), s.size());
    return true;
  }
  bool on_key(JsonView s, std::size_t, error_code&) {
    key_.append(s.data(), s.size());
    if (open_.back().members++ > 0) text_ += ", ";
    text_ += '"';
    Escape(key_);
    text_ += "\": ";
    after_key_ = true;
    return true;
  }

  bool on_string_part(JsonView s, std::size_t, error_code&) {
    if (seen_ != nullptr && *seen_) string_.append(s.data(), s.size());
    return true;
  }
  bool on_string(JsonView s, std::size_t total, error_code&) {
    const bool member = after_key_;
    // Must come before Value(), which clears key_ when the value belongs to a member.
    const std::string key = std::move(key_);
    Value();
    // `total` covers all pieces after unescaping, so the JSON string "a\n" gives string(2).
    text_ += "string(" + std::to_string(total) + ")";
    if (member && seen_ != nullptr && *seen_) {
      string_.append(s.data(), s.size());
      (*seen_)(key, string_);
    }
    string_.clear();
    return true;
  }
  bool on_number_part(JsonView, error_code&) { return true; }
  bool on_int64(std::int64_t, JsonView, error_code&) { return Scalar("number"); }
  bool on_uint64(std::uint64_t, JsonView, error_code&) { return Scalar("number"); }
  bool on_double(double, JsonView, error_code&) { return Scalar("number"); }
  bool on_bool(bool, error_code&) { return Scalar("boolean"); }
  bool on_null(error_code&) { return Scalar("null"); }

 private:
  struct Open {
    std::size_t start;  // where the container's text begins
    bool array;
    std::size_t members;
  };

  // Before any value: the separator an array element needs.
  void Value() {
    // on_key has already written a member's comma, so here the key state is only reset for the
    // next key.
    if (after_key_) {
      after_key_ = false;
      key_.clear();
      return;
    }
    if (!open_.empty() && open_.back().array && open_.back().members++ > 0) text_ += ", ";
  }
  bool Scalar(const char* type) {
    Value();
    text_ += type;
    return true;
  }
  void Escape(std::string_view s) {
    // Unsigned, because as a signed char a UTF-8 byte from 0x80 up would be negative and pass the
    // control character test below.
    for (const unsigned char c : s) {
      if (c == '"' || c == '\\') {
        text_ += '\\';
        text_ += static_cast<char>(c);
      } else if (c < 0x20) {
        text_ += "\\u00";
        AppendHex(text_, c, 2);
      } else {
        text_ += static_cast<char>(c);
      }
    }
  }

  const StringSeen* seen_;
  std::string text_;
  std::vector<Open> open_;
  std::string key_;
  std::string string_;
  bool after_key_ = false;
};

bool OnlyWhiteSpace(std::string_view s) {
  return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

Shape ShapeOf(std::string_view text, const StringSeen& seen) {
  boost::json::parse_options options;
  options.max_depth = kMaxDepth;
  boost::json::basic_parser<ShapeHandler> parser(options, &seen);
  error_code ec;
  std::size_t used = 0;
  try {
    // `false` says that no more input follows, so a bare number such as 12 is complete at the end
    // of the text.
    used = parser.write_some(false, text.data(), text.size(), ec);
  } catch (const std::exception&) {
    return Shape{};
  }
  Shape shape;
  if (!parser.done()) {
    shape.offset = used;
    return shape;
  }
  // A complete first value: what follows it is counted, not read.
  const std::string_view rest = text.substr(used);
  shape.ok = true;
  // For `{}x` the parser stops after 2 bytes and trailing is 1; for `{}` followed by a line feed
  // it is 0.
  shape.trailing = OnlyWhiteSpace(rest) ? 0 : rest.size();
  shape.text = std::move(parser.handler().text());
  return shape;
}

}  // namespace velto::platform::json
