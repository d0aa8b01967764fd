// How the trace shows the final body of an exchange, by what the service sends there: the
// structure of a successful JSON answer (keys and types, no values), the names of the OAuth 1.0
// answer's fields, any other text with its credentials removed and cut at kTextLimit, and of
// anything else only its length and content type. Each form is one or more lines, every one
// starting "< body: " or "| ".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "trace/redaction.h"

namespace velto::trace {

inline constexpr std::size_t kTextLimit = std::size_t{64} << 10;

// What a body at `path` with `status` is, for the trace.
enum class BodyKind {
  kJsonAnswer,    // a 200 answer of the consumer document, the OAuth 2.0 exchange or the API
  kOAuth1Answer,  // the 200 answer of the OAuth 1.0 token request (form-encoded)
  kOther,         // every other body: text or not
};
BodyKind KindOf(std::string_view path, long status);

// Learns the secrets a body of this kind carries before it is shown: the OAuth tokens of the
// answers, the consumer credentials, and in a page the CSRF token and the ticket, found with
// the sign-in's own patterns.
void LearnFromBody(BodyKind kind, std::string_view body, Secrets& secrets);

// The lines of the body (each ending in a line feed); `size` is how much of it was read, of
// which `body` holds the first part.
std::string BodyText(BodyKind kind, std::string_view body, std::size_t size,
                     std::string_view content_type, const Secrets& secrets);

}  // namespace velto::trace
