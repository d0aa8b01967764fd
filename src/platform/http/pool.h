// The process's connection pools: libcurl share handles for connections, TLS sessions and DNS,
// so that a run opens one connection per host and reuses it.
//
// One pool serves every client that trusts alike (the same store and the same SSL_CERT_FILE and
// SSL_CERT_DIR): a connection or TLS session verified under one trust is never reused under
// another. libcurl could not tell them apart, since the store reaches it through the TLS context
// callback and its own certificate paths are unset for every client (trust_store.h). A run of
// the product has one trust, so one pool.
#pragma once

#include <curl/curl.h>

#include "platform/http/base_settings.h"

namespace velto::platform::http {

// libcurl's global set-up, done once; it comes before the first handle of the process.
void InitLibcurl();

// The pool for the clients that trust as `base` says; made on first use and kept until exit.
CURLSH* SharedPool(const BaseSettings& base);

}  // namespace velto::platform::http
