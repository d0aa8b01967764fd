// The proxy libcurl takes from the environment for an address, worked out from the run's proxy
// variables (network_settings.h) the way libcurl 7.88 does: none when no_proxy (or NO_PROXY)
// names the host; else, for https, https_proxy, then
// HTTPS_PROXY, then all_proxy, then ALL_PROXY; for http only http_proxy before all_proxy.
#pragma once

#include <string>
#include <string_view>

#include "platform/http/network_settings.h"

namespace velto::platform::http {

// The proxy address as the variable holds it (user-info included), or empty for a direct
// connection.
std::string ProxyFor(std::string_view url, const NetworkSettings& network);

// Whether a no_proxy list (names separated by commas or blanks, "*" for every host) exempts
// `host`: a name matches itself and its subdomains, a leading "." is ignored, case does not
// count.
bool NoProxyMatches(std::string_view no_proxy, std::string_view host);

}  // namespace velto::platform::http
