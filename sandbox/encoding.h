// Byte-level text encodings the sandbox checks requests with: the service's percent-encoding
// (a space as "+"), percent-decoding, form and query splitting, and Base64.
//
// This is the sandbox's own implementation, kept apart from the client's, so that a fault in one
// is not mirrored by the other. Every function is pure and works on bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::sandbox {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Keeps A-Z a-z 0-9 - . _ ~, writes a space as "+" and every other byte as %XX (upper case).
std::string PercentEncode(std::string_view text);

// Resolves %XX escapes (either case); with `plus_is_space` a "+" reads as a space.
// Empty when an escape is malformed.
std::optional<std::string> PercentDecode(std::string_view text, bool plus_is_space);

// Splits "a=1&b=2" at "&" and each piece at its first "=", keeping the bytes as sent.
// Empty pieces are skipped; a piece without "=" has an empty value.
Pairs SplitRawPairs(std::string_view text);

// SplitRawPairs, then form-decodes each key and value ("+" is a space).
// Empty when any escape is malformed.
std::optional<Pairs> DecodeForm(std::string_view text);

// Form encoding of `pairs` in the given order: PercentEncode(key)=PercentEncode(value), "&"-joined.
std::string EncodeForm(const Pairs& pairs);

// Standard Base64 with padding (RFC 4648 section 4).
std::string Base64(std::string_view bytes);

// The target of a request split into its path and raw query (no "?"); the query is empty when
// there is none.
struct Target {
  std::string_view path;
  std::string_view query;
};
Target SplitTarget(std::string_view target);

}  // namespace velto::sandbox
