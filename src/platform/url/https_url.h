// Addresses formed from a configured host: the one way an address is built. The host is
// checked so that it cannot change what the address means: a "@", "/", "#", "?" or blank in it
// would send the request to another host or path, and is refused instead.
#pragma once

#include <string>
#include <string_view>

#include "errors/error.h"

namespace velto::platform::url {

// "https://" + host + path + ("?" + query when not empty), provided it parses back to exactly
// that host and path with no user information. The query is the caller's and goes as it
// stands: nothing after the "?" can move the address to another host or path, and what of it
// a "#" would cut off is the caller's to judge. A parse failure is returned unchanged.
[[nodiscard]] errors::Result<std::string> HttpsUrl(std::string_view host, std::string_view path,
                                                   std::string_view query = {});

// The refusal of an address that does not parse back to the parts it was formed from:
// "parse URL: invalid host in address".
[[nodiscard]] errors::Error InvalidAddress();

}  // namespace velto::platform::url
