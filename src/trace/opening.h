// The lines a trace opens with: what ran, when, and the settings that decide most failures,
// each with where it came from, so that a maintainer need not ask.
//
//   velto 0.1.0 (libcurl/7.88.1 OpenSSL/3.0.15 nghttp2/1.52.0)
//   date: 2026-12-21 06:10:03 UTC
//   GARMIN_DOMAIN: garmin.com (built in)
//   trust: file /etc/velto/ca.pem (SSL_CERT_FILE, .env), folder /etc/ssl/certs (the system's)
//   proxy for sso.garmin.com: http://<hidden>@10.0.0.1:3128 (https_proxy, environment)
//   proxy for connectapi.garmin.com: none (no_proxy, environment)
//   no_proxy: connectapi.garmin.com (environment)
//   consumer credentials: document https://example.com/c.json?k=<hidden> (.env); else key
//     and secret built in
//   SSLKEYLOGFILE: unset
//
// A setting's origin is ".env" for a name the run's .env set and "environment" for one the
// run found set; a value that is a secret is never shown, only where it came from. A domain
// equal to the default that .env did not set shows as built in, which it is in effect.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "service/run_settings.h"

namespace velto::trace {

// The opening lines for a run of `settings`, `versions` its version line, started at `now`;
// every line ends in a line feed.
std::string OpeningLines(const service::RunSettings& settings, std::string_view versions,
                         std::chrono::system_clock::time_point now);

}  // namespace velto::trace
