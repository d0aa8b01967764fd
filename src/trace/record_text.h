// One record of the trace: an exchange as the user may show it to anyone.
//
//   #3 +412ms 18ms
//   * new connection, HTTP/2, 127.0.0.1:443, TLSv1.3 (via proxy http://<hidden>@127.0.0.1:3128)
//   > GET /oauth-service/oauth/preauthorized?ticket=<hidden>&accepts-mfa-tokens=true
//   > Authorization: OAuth <hidden>
//   < 200
//   < content-type: text/plain
//   < body: oauth_token=<hidden>&oauth_token_secret=<hidden>
//
// The number and the time since the start of the run, the exchange's duration; then for each
// request (redirects included, a CONNECT to a proxy before the request it carries) the
// connection and the two heads, the request's body, and for the final response its body
// (body_text.h); a failure last, after "! ". Credentials are removed by the field rules of
// redaction.h; the writer then scrubs every line of it (secrets.h), after the record's own
// secrets have been learnt (LearnFromRecord).
#pragma once

#include <chrono>
#include <string>

#include "platform/http/exchange_observer.h"
#include "trace/secrets.h"

namespace velto::trace {

// Adds to `secrets` what `exchange` reveals: cookie values, the secret fields of its addresses
// and forms, the credentials of its Authorization headers and those its final body carries.
void LearnFromRecord(const platform::http::ExchangeRecord& exchange, Secrets& secrets);

// The record's text, every line ending in a line feed.
std::string RecordText(int number, std::chrono::steady_clock::time_point run_start,
                       const platform::http::ExchangeRecord& exchange, const Secrets& secrets);

}  // namespace velto::trace
