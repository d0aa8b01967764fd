// One exchange of one request and its response over the shared pool, redirects not followed.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <string>

#include "errors/error.h"
#include "platform/http/base_settings.h"
#include "platform/http/client_settings.h"
#include "platform/http/exchange_observer.h"
#include "platform/http/request.h"
#include "platform/http/response.h"

namespace velto::platform::http {

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

struct Hop {
  Response response;
  bool redirect = false;  // a redirect with a Location: its body was discarded unread
  std::string location;
  errors::Error broken_body;  // set when the body broke off after the head had arrived
};

// Sets what stays the same for every exchange of a handle: the shared pool, the callbacks,
// the security guards (checked_option.h) and, for a jar, the in-memory cookie engine. Returns
// the refusal of a guard; a handle with one must not be used.
[[nodiscard]] errors::Status PrepareHandle(CURL* easy, const Settings& settings);

// Sends `request` on a prepared `easy`, as the `base` of its client says, trusting what
// SSL_CERT_FILE and SSL_CERT_DIR say now (trust.h) from the base's certificate stores. For a
// final response the body goes where `choose` says. Fails when no response arrived, and before
// any connection when the request's head is over kMaxRequestHead or the trusted certificates
// cannot be chosen or set; a bundle that cannot be read fails the handshake that reads it, with
// its reason (trust_store.h). A body that breaks off later is reported in broken_body. The proxy is
// the one DecideProxy takes from the base's proxy variables (proxy_decision.h), handed to libcurl.
// A failure's text never shows a proxy's credentials, and names the proxy when it could not be
// reached or its certificate failed ("proxy https://<hidden>@127.0.0.1:3128: SSL certificate
// problem: ..."). With a `record`, the
// request is added to its hops as sent and the final body kept in it (exchange_capture.h).
[[nodiscard]] errors::Result<Hop> Transfer(CURL* easy, const BaseSettings& base,
                                           const Request& request, const Deadline& deadline,
                                           const BodyChooser& choose,
                                           ExchangeRecord* record = nullptr);

// "GET "https://host/path"": the request as named in transport errors (no query: it may hold
// a ticket).
std::string Describe(const Request& request);

}  // namespace velto::platform::http
