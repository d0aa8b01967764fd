// URL parsing over libcurl's URL API.
//
// Parse accepts what an absolute URL of any scheme may hold. A URL with "://" and an empty
// authority ("https://") parses, with an empty host. Host keeps the letters and the port as
// written ("API.Example.com:443"), an IPv6 literal keeps its brackets.
//
// A URL holding a space or a control byte (CR, LF, NUL ...) in any part is refused, and so is
// one whose path decodes to control bytes: a URL may come from a hostile place and must not
// carry a line break into a request. Errors read "parse URL: <reason>" (or "resolve URL:
// <reason>" for a bad reference) and never repeat the URL, which may hold a secret.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "errors/error.h"

namespace velto::platform::url {

struct URL {
  std::string scheme;     // lower case
  std::string user_info;  // as written, without the "@"; empty when absent
  std::string host;       // host name as written, with ":port" when a port is written
  std::string hostname;   // host name alone, without port and brackets
  std::string port;       // the written port, or empty
  std::string path;       // percent escapes decoded; empty when the URL has none
  std::string raw_path;   // as written
  std::string raw_query;  // after "?", without it; as written
  std::string fragment;   // after "#", without it
};

// The parts of `text`, or an error naming what is wrong with it (the URL itself is not
// repeated in the error, so a secret in a query cannot leak through it).
[[nodiscard]] errors::Result<URL> Parse(std::string_view text);

// The URL `reference` resolved against `base` (for a redirect's Location), as text, with dot
// segments removed. The same bytes are refused in `reference` as in a parsed URL.
[[nodiscard]] errors::Result<std::string> Resolve(std::string_view base,
                                                  std::string_view reference);

// An address from the wire (a Location, a Referer, a request's target) with its user-info, as
// Parse finds it, shown as "<hidden>": "https://<hidden>@host/?q=a@b" (an "@" in a query is no
// user-info). A reference without an authority has none and stands as it is. None when the
// address does not parse: the caller then applies the rule for a typed address.
std::optional<std::string> WithParsedUserInfoHidden(std::string_view address);

}  // namespace velto::platform::url
