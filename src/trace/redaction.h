// The field rules of the trace: the values of the fields that hold credentials by name (form
// fields, query parameters, Authorization and cookie headers) and the user-info of addresses,
// replaced by kHidden. They are a first layer: every line then passes the scrubber
// (secrets.h), which hides each value learnt so far wherever it stands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/hidden.h"

namespace velto::trace {

inline constexpr std::string_view kHidden = platform::kHidden;

// Whether a form field or query parameter of this name holds a credential: the sign-in form's
// username, password and _csrf, the ticket, and the OAuth fields (case does not count).
bool IsSecretField(std::string_view name);

// A query or form text with the value of every secret field hidden.
std::string RedactPairs(std::string_view pairs);

// Every value of a form text hidden, its names kept: "a=<hidden>&b=<hidden>".
std::string HideAllValues(std::string_view pairs);

// An address or request target from the wire with its user-info hidden
// ("https://<hidden>@host/"), as the URL parser finds it, or by the rule for a typed address
// when it does not parse; and its query redacted as RedactPairs does.
std::string RedactURL(std::string_view url);

// Whether a header of this name carries credentials after a scheme word: Authorization and
// Proxy-Authorization.
bool IsAuthorizationHeader(std::string_view name);

// A header's value as the trace shows it: Authorization and Proxy-Authorization keep only
// their scheme word ("OAuth <hidden>"), Cookie and Set-Cookie their cookie names and
// attributes, Location and Referer are addresses (RedactURL); every other value as it is.
std::string RedactHeader(std::string_view name, std::string_view value);

// The values of a Cookie or Set-Cookie header, to be learned as secrets.
std::vector<std::string> CookieValues(std::string_view name, std::string_view value);

}  // namespace velto::trace
