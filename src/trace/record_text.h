// One record of the trace: an exchange as the user may show it to anyone, written as it goes.
//
//   #3 +412ms
//   > CONNECT connectapi.garmin.com:443
//   < 200 Connection established
//   * new connection, HTTP/2, 127.0.0.1:3128, TLSv1.3 (via proxy http://<hidden>@127.0.0.1:3128)
//   > GET /oauth-service/oauth/preauthorized?ticket=<hidden>&accepts-mfa-tokens=true
//   > Authorization: OAuth <hidden>
//   < 200
//   < content-type: text/plain
//   < body: oauth_token=<hidden>&oauth_token_secret=<hidden>
//   = 18ms
//
// The number and the time since the start of the run; then for each request (redirects
// included, a CONNECT to a proxy before the request it carries) the two heads, the connection
// (new or reused, protocol, address, TLS version, proxy) before the request's head and its
// body, and for the final response its body (body_text.h); a failure after "! ", and last the
// exchange's duration after "= ". A request never sent shows as "> GET /path (not sent)".
// Credentials are removed by the field rules of redaction.h; the writer then scrubs every line
// of it (secrets.h), after the record's own secrets have been learnt (LearnFromRecord).
#pragma once

#include <chrono>
#include <string>

#include "platform/http/exchange_observer.h"
#include "trace/secrets.h"

namespace velto::trace {

// Adds to `secrets` what `exchange` reveals: cookie values, the secret fields of its addresses
// and forms, the credentials of its Authorization headers and those its final body carries.
void LearnFromRecord(const platform::http::ExchangeRecord& exchange, Secrets& secrets);

// A record written as its exchange goes: each call gives the lines not given before, so that
// a request shows once it is sent and each answer once it is whole. Every line ends in
// a line feed.
class RecordCursor {
 public:
  RecordCursor(int number, std::chrono::steady_clock::time_point run_start)
      : number_(number), run_start_(run_start) {}
  // What `exchange` shows so far, from where the last call stopped.
  std::string More(const platform::http::ExchangeRecord& exchange);
  // The rest, once the exchange is over: the final body, the failure and the duration.
  std::string End(const platform::http::ExchangeRecord& exchange, const Secrets& secrets);

 private:
  int number_;
  std::chrono::steady_clock::time_point run_start_;
  bool started_ = false;
  std::size_t hop_ = 0;  // the hop, and the head of it, written last
  std::size_t head_ = 0;
  bool sent_ = false;         // that head's sent part is written
  std::size_t received_ = 0;  // that many of its received lines are
  bool connection_ = false;   // the hop's connection line is written
  bool ending_ = false;       // the exchange is over: its last answer may be written
};

// The whole record's text at once: what a RecordCursor gives for a finished exchange.
std::string RecordText(int number, std::chrono::steady_clock::time_point run_start,
                       const platform::http::ExchangeRecord& exchange, const Secrets& secrets);

}  // namespace velto::trace
