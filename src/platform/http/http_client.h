// An HTTPS client in the manner of a settings object over a shared transport.
//
//   http::Client client(http::Settings{.timeout = std::chrono::seconds(5)});
//   auto request = http::NewRequest("GET", "https://connectapi.example.com/profile");
//   if (!request) return errors::Fail(request.error());
//   auto response = client.Do(*request, http::WholeOn200());
//   if (response && response->status == 200) Use(response->body);
//
// A Client is its settings: a deadline per exchange (connecting, every redirect and the whole
// body), an optional in-memory cookie jar of its own, a redirect policy, and the base every
// client of a run is handed alike (base_settings.h). The Clients that trust alike share one
// connection pool (connections, TLS sessions, DNS; pool.h), so a run opens one connection per
// host. TLS verification is always on, of the server and of an https proxy;
// SSL_CERT_FILE, SSL_CERT_DIR and the system's store choose what is trusted (trust.h), and a
// bundle file is parsed once for all connections (trust_store.h). Proxy variables are
// honoured as libcurl reads them; a proxy's own reply is never taken for the server's, and
// its credentials never appear in an error. A security setting libcurl refuses fails the
// exchange before anything is sent.
//
// Threads: each Client owns one libcurl handle, so one Client serves one exchange at a time and
// must not be used from two threads at once; separate Clients may run in separate threads, as
// the pool they share is locked.
//
// Redirects are followed by this client, with these rules: at most 10 requests per exchange
// unless the policy says otherwise; 301, 302 and 303 turn into a GET without body; 307 and 308
// repeat method and body; Authorization goes along only to the first request's host or its
// subdomains and stays dropped once dropped; Referer carries the previous address except from
// https to http. A redirect without Location is the final response.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "platform/http/base_settings.h"
#include "platform/http/client_settings.h"
#include "platform/http/request.h"
#include "platform/http/response.h"

namespace velto::platform::http {

class Client {
 public:
  explicit Client(Settings settings = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sends `request`, follows redirects and delivers the final response's body as `choose`
  // says (empty chooser: collected whole, Collect::kWhole). Fails when no final response
  // arrived, or as a BrokenBody when its body broke off (response.h): one channel for every
  // failure. The settings' observer, if any, is shown the exchange when it is over.
  [[nodiscard]] errors::Result<Response> Do(const Request& request, const BodyChooser& choose = {});

 private:
  struct Handle;
  // Do without the observer; `record`, when given, gathers what the observer is shown.
  [[nodiscard]] errors::Result<Response> Exchange(const Request& request, const BodyChooser& choose,
                                                  ExchangeRecord* record);
  Settings settings_;
  std::unique_ptr<Handle> handle_;
};

// `sink`, which may stop early, wrapped so that up to `drain` bytes after it stopped are read
// and dropped: a body that ends where the sink stops leaves its connection reusable, while an
// endless tail is still cut off.
Sink DrainAfter(Sink sink, std::size_t drain = std::size_t{64} * 1024);

// A body chooser that streams into `sink` for status 200 and keeps the first 1 MiB of every
// other body (Collect::kPrefix).
BodyChooser StreamOn200(Sink sink);

// A body chooser that collects a 200 body whole (Collect::kWhole) and keeps the first 1 MiB of
// every other (Collect::kPrefix).
BodyChooser WholeOn200();

// A body chooser that reads and discards every body (the connection stays reusable).
BodyChooser Discard();

}  // namespace velto::platform::http
