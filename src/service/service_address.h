// The service's addresses for a domain, every one formed the same way: "https://", the SSO or
// API host of the domain (service_host.h), a path and an optional query, through HttpsUrl, so
// that nothing in a domain can move an address to another host or path. A domain the hosts
// refuse, or an address that does not form, fails with that error unchanged.
#pragma once

#include <string>
#include <string_view>

#include "errors/error.h"

namespace velto::service {

// The SSO page that opens a sign-in session; without a query it is also where the OAuth 1.0
// token request says the sign-in took place.
inline constexpr std::string_view kSsoEmbedPath = "/sso/embed";

// "https://<SSO host><path>[?<query>]".
[[nodiscard]] errors::Result<std::string> SsoUrl(const std::string& domain, std::string_view path,
                                                 std::string_view query = {});
// "https://<API host><path>[?<query>]".
[[nodiscard]] errors::Result<std::string> ApiUrl(const std::string& domain, std::string_view path,
                                                 std::string_view query = {});
// "https://<SSO host>/sso/embed", no query.
[[nodiscard]] errors::Result<std::string> SsoEmbedUrl(const std::string& domain);

}  // namespace velto::service
