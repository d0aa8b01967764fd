// The process-wide connection pool: one libcurl share handle for connections, TLS sessions and
// DNS, used by every Client so that a run opens one connection per host and reuses it.
#pragma once

#include <curl/curl.h>

namespace velto::platform::http {

// The shared handle; made on first use (with libcurl's global set-up) and kept until exit.
CURLSH* SharedPool();

}  // namespace velto::platform::http
