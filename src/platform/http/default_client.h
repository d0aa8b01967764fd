// The default client of the sign-in chain: no cookie jar, the default redirect rules, and a
// 30-second bound on every exchange so a silent server cannot hold a sign-in.
//
// DefaultClient() is the process-wide one, over an empty base, behind the forms of the token
// and consumer requests that take no client. A caller handed a base builds a client of the
// same settings over it (DefaultClientSettings). Either is one Client with one libcurl handle:
// its exchanges run one at a time, from one thread at a time.
#pragma once

#include <chrono>

#include "platform/http/http_client.h"

namespace velto::platform::http {

// The default bound on one exchange; the service client and the SSO client keep it too.
inline constexpr std::chrono::seconds kDefaultTimeout{30};

// The default client's settings over `base`.
Settings DefaultClientSettings(const BaseSettings& base);

Client& DefaultClient();

}  // namespace velto::platform::http
