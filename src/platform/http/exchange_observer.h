// What an exchange looked like on the wire, for an observer that keeps a transcript of a run.
//
// The HTTP client shows the observer of its settings each exchange (one Client::Do: its
// requests, redirects included, and the final response's body) as it goes, after each head it
// sends and each line it receives, and once more when it is over, raw: heads, bodies and
// addresses as they were, secrets included. Removing them is the observer's duty, as only
// it knows which fields of a service hold one. libcurl's informational text is never taken.
// Without an observer nothing of this is gathered: no copies, no extra callbacks.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velto::platform::http {

// One head sent and the lines received for it: a request and its response, or a CONNECT to a
// proxy and the proxy's answer.
struct WireHead {
  std::string sent{};                   // as libcurl sent it, CR LF line ends included
  std::vector<std::string> received{};  // the response's lines as received, status line first
};

// One request of an exchange.
struct HopRecord {
  std::string method{};         // the request's method
  std::string url{};            // the request's address
  bool new_connection = false;  // libcurl opened a connection for it
  std::string http_version{};   // "HTTP/1.1", "HTTP/2"; empty until the request is sent
  std::string address{};        // "ip:port" connected to (the proxy's, when proxied)
  std::string tls_version{};    // of the server's TLS session, "TLSv1.3"; empty when none
  // The proxy it was sent through, user-info included; empty: none.
  std::string proxy{};
  std::vector<WireHead> heads{};      // a CONNECT's first, when one was made
  std::optional<std::string> body{};  // the request's body
  long status = 0;
};

struct ExchangeRecord {
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::duration duration{};
  std::vector<HopRecord> hops;
  std::string body;           // what was read of the final response's body, up to kept_limit
  std::size_t body_size = 0;  // how much of it was read
  std::string error;          // why the exchange failed, or its body broke off
  static constexpr std::size_t kept_limit = std::size_t{16} << 20;
};

class ExchangeObserver {
 public:
  virtual ~ExchangeObserver() = default;
  // Called while the exchange goes, on the thread that runs it: after each head is sent (the
  // hop's connection facts are known then) and after each line of a head is received.
  virtual void Progress(const ExchangeRecord& exchange) = 0;
  // Called once per exchange, when it is over, whatever its outcome, on the thread that ran it.
  virtual void Observe(const ExchangeRecord& exchange) = 0;
};

}  // namespace velto::platform::http
