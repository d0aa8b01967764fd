// The default client settings of the sign-in chain: no cookie jar, the default redirect rules,
// and a 30-second bound on every exchange so a silent server cannot hold a sign-in. A caller
// handed a base builds a client of these settings over it; the process-wide client of the
// defaulted client parameters is service::DefaultClient (service/process_client.h).
#pragma once

#include <chrono>

#include "platform/http/http_client.h"

namespace velto::platform::http {

// The default bound on one exchange; the service client and the SSO client keep it too.
inline constexpr std::chrono::seconds kDefaultTimeout{30};

// The default client's settings over `base`.
Settings DefaultClientSettings(const BaseSettings& base);

}  // namespace velto::platform::http
