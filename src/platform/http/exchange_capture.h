// Gathers an ExchangeRecord's raw parts during a transfer (exchange_observer.h): the heads from
// libcurl's debug callback (CURLINFO_HEADER_OUT and CURLINFO_HEADER_IN only, never its
// informational text), the TLS version while the session is live, and the connection facts
// once the transfer is over. Used only when a client has an observer.
#pragma once

#include <curl/curl.h>

#include <string_view>

#include "errors/error.h"
#include "platform/http/base_settings.h"
#include "platform/http/exchange_observer.h"
#include "platform/http/request.h"

namespace velto::platform::http {

// Starts recording the next transfer of `easy` into `hop`, which must outlive it; the proxy
// it names is the one the base's network settings choose. Fails as a refused option does
// (checked_option.h).
[[nodiscard]] errors::Status StartCapture(CURL* easy, const Request& request,
                                          const BaseSettings& base, HopRecord& hop);

// Stops recording; reads what libcurl knows of the connection after the transfer.
void EndCapture(CURL* easy, const BaseSettings& base, HopRecord& hop);

// Keeps `chunk` of the final response's body within ExchangeRecord::kept_limit.
void KeepBody(ExchangeRecord& exchange, std::string_view chunk);

}  // namespace velto::platform::http
