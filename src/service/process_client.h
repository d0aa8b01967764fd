// The process-wide default client of the sign-in chain, behind the defaulted client parameter
// of the token and consumer requests: the default settings (platform/http/default_client.h)
// over an empty base, so the system's trust and no proxy. The sign-in never uses it: it hands
// a client of its own over the base it was given. One Client with one libcurl handle: its
// exchanges run one at a time, from one thread at a time.
#pragma once

#include "platform/http/http_client.h"

namespace velto::service {

platform::http::Client& DefaultClient();

}  // namespace velto::service
