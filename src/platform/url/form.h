// Query escaping and the form encoding: application/x-www-form-urlencoded.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/error.h"

namespace velto::platform::url {

// The Content-Type of a body in the form encoding.
inline constexpr std::string_view kFormContentType = "application/x-www-form-urlencoded";

// Letters, digits and "-._~" stay; a space becomes "+"; every other byte "%XX" (upper case).
std::string QueryEscape(std::string_view s);

// "k=v" pairs, both escaped with QueryEscape, joined by "&", keys in ascending byte order.
std::string EncodeForm(const std::map<std::string, std::string>& fields);

// Pairs in order of appearance.
using Values = std::vector<std::pair<std::string, std::string>>;

struct DecodedForm {
  Values values;        // every pair that decoded
  errors::Error error;  // the first pair that failed (a "%" without two hex digits), or null
};

// Splits at "&" only (a ";" is an ordinary byte), then each pair at its first "=" (no "=":
// empty value); "+" reads as a space, escapes are decoded, empty pairs are skipped, a pair
// that cannot be decoded is skipped and the first such error kept
// (`invalid URL escape "%zz"`, showing the "%" and at most two bytes after it).
DecodedForm DecodeForm(std::string_view text);

// The first value of `key`, or empty text.
std::string FirstValue(const Values& values, std::string_view key);

}  // namespace velto::platform::url
