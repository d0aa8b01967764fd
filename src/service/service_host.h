// The SSO and API hosts of a service domain: a label, a dot and the domain, "sso.garmin.com".
//
// Putting a label in front needs a host name: a domain that is an IP address literal
// ("127.0.0.1:8443", "[::1]:8443", an IPv4 address in any form a URL may write it, such as
// "127.1") is refused with `service domain "<domain>" is an IP address; the SSO and API hosts
// need a host name`. Anything else is joined as it stands; HttpsUrl checks what it then forms.
#pragma once

#include <string>

#include "errors/error.h"

namespace velto::service {

[[nodiscard]] errors::Result<std::string> SsoHost(const std::string& domain);
[[nodiscard]] errors::Result<std::string> ApiHost(const std::string& domain);

}  // namespace velto::service
