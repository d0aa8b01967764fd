// Gathers an ExchangeRecord's raw parts during a transfer (exchange_observer.h): the heads from
// libcurl's debug callback (CURLINFO_HEADER_OUT and CURLINFO_HEADER_IN only, never its
// informational text), the connection facts when a request goes out (the protocol by ALPN, the
// TLS version while the session is live), and again once the transfer is over. Used only when
// a client has an observer.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "errors/error.h"
#include "platform/http/base_settings.h"
#include "platform/http/exchange_observer.h"
#include "platform/http/request.h"

namespace velto::platform::http {

// Where a transfer is recorded: the last hop of `exchange`, shown to `observer` as it goes.
struct Capture {
  ExchangeRecord* exchange;
  ExchangeObserver* observer;
};

// Adds `request`, to go through `proxy` (empty: none), as a new hop of `exchange`, before
// anything can fail, so that even a request never sent is shown.
void AddHop(ExchangeRecord& exchange, const Request& request, const std::string& proxy);

// Starts recording the next transfer of `easy` into the last hop; `capture` must outlive the
// transfer, which EndCapture must follow. Fails as a refused option does (checked_option.h).
[[nodiscard]] errors::Status StartCapture(CURL* easy, const BaseSettings& base, Capture& capture);

// Stops recording; reads what libcurl knows of the connection after the transfer.
void EndCapture(CURL* easy, const BaseSettings& base, const Capture& capture);

// Keeps `chunk` of the final response's body within ExchangeRecord::kept_limit.
void KeepBody(ExchangeRecord& exchange, std::string_view chunk);

}  // namespace velto::platform::http
