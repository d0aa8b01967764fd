// The rules that take credentials out of what the trace writes: by the service's field names
// (form fields, query parameters, headers), and by value for every secret learned so far,
// wherever it stands and in each form a form, an address, a page or a JSON text gives it.
// Each removed value is replaced by kHidden.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/hidden.h"

namespace velto::trace {

inline constexpr std::string_view kHidden = platform::kHidden;

// The forms `value` takes in a text: as it is, form-encoded (a space as "+") and
// percent-encoded (a space as "%20"), each with upper- and lower-case escapes, HTML-escaped and
// JSON-escaped. No duplicates; empty for an empty value.
std::vector<std::string> EncodedForms(std::string_view value);

// The secret values of a run, as they become known; each is hidden in every form it takes.
class Secrets {
 public:
  void Add(std::string_view value);
  // `text` with every form of every secret replaced by kHidden, the longest forms first.
  std::string Scrub(std::string_view text) const;

 private:
  std::vector<std::string> forms_;  // longest first
};

// Whether a form field or query parameter of this name holds a credential: the sign-in form's
// username, password and _csrf, the ticket, and the OAuth fields (case does not count).
bool IsSecretField(std::string_view name);

// A query or form text with the value of every secret field hidden, the rest scrubbed.
std::string RedactPairs(std::string_view pairs, const Secrets& secrets);

// Every value of a form text hidden, its names kept: "a=<hidden>&b=<hidden>".
std::string HideAllValues(std::string_view pairs);

// An address or request target with its user-info hidden ("https://<hidden>@host/") and its
// query redacted as RedactPairs does; the rest scrubbed.
std::string RedactURL(std::string_view url, const Secrets& secrets);

// A proxy address with its user-info hidden, with or without a scheme:
// "http://<hidden>@127.0.0.1:3128".
std::string HideUserInfo(std::string_view address);

// Whether a header of this name carries credentials after a scheme word: Authorization and
// Proxy-Authorization.
bool IsAuthorizationHeader(std::string_view name);

// A header's value as the trace shows it: Authorization and Proxy-Authorization keep only
// their scheme word ("OAuth <hidden>"), Cookie and Set-Cookie their cookie names and
// attributes, Location and Referer are addresses; every other value is scrubbed.
std::string RedactHeader(std::string_view name, std::string_view value, const Secrets& secrets);

// The values of a Cookie or Set-Cookie header, to be learned as secrets.
std::vector<std::string> CookieValues(std::string_view name, std::string_view value);

}  // namespace velto::trace
