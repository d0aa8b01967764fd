// How the trace shows the final body of an exchange: by what the body is, whatever its status
// and address. A JSON text shows its structure (keys and types, no values; the reason a
// refusal gives under "message", "error" or "error_description" shown); a form-encoded answer
// its field names, every value hidden; other text with the learnt secrets hidden, cut at
// kTextLimit; anything else only its length and content type. Each form is one or more lines,
// every one starting "< body: " or "| ".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "trace/secrets.h"

namespace velto::trace {

inline constexpr std::size_t kTextLimit = std::size_t{64} << 10;

enum class BodyKind {
  kJson,   // a JSON content type, or a text that reads as a JSON object or array
  kForm,   // a form content type, or a text that reads whole as name=value pairs
  kText,   // a text content type, or none and no control bytes
  kOther,  // anything else
};
BodyKind KindOf(std::string_view body, std::string_view content_type);

// Learns the private values a body of this kind carries before it is shown: the tokens,
// credentials and names of a JSON answer and the secret fields of a form answer (by key or
// field name), and in a page the CSRF token and the ticket, found with the sign-in's own
// patterns.
void LearnFromBody(BodyKind kind, std::string_view body, Secrets& secrets);

// The lines of the body (each ending in a line feed); `size` is how much of it was read, of
// which `body` holds the first part.
std::string BodyText(BodyKind kind, std::string_view body, std::size_t size,
                     std::string_view content_type, const Secrets& secrets);

}  // namespace velto::trace
