// The process-wide default client of the sign-in chain: no cookie jar, the default redirect
// rules, and a 30-second bound on every exchange so a silent server cannot hold a sign-in.
// It is one Client with one libcurl handle: its exchanges run one at a time, from one thread
// at a time.
#pragma once

#include "platform/http/http_client.h"

namespace velto::platform::http {

Client& DefaultClient();

}  // namespace velto::platform::http
