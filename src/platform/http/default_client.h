// The process-wide default client of the sign-in chain: no cookie jar, the default redirect
// rules, and a 30-second bound on every exchange so a silent server cannot hold a sign-in.
#pragma once

#include "platform/http/http_client.h"

namespace velto::platform::http {

Client& DefaultClient();

}  // namespace velto::platform::http
