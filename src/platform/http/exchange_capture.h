// Gathers an ExchangeRecord's raw parts during a transfer (exchange_observer.h): the heads from
// libcurl's debug callback (CURLINFO_HEADER_OUT and CURLINFO_HEADER_IN only, never its
// informational text), the TLS version while the session is live, and the connection facts
// once the transfer is over. Used only when a client has an observer.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "platform/http/exchange_observer.h"
#include "platform/http/request.h"

namespace velto::platform::http {

// Starts recording the next transfer of `easy`, through `proxy` (empty: none), into `hop`,
// which must outlive it.
void StartCapture(CURL* easy, const Request& request, const std::string& proxy, HopRecord& hop);

// Stops recording; reads what libcurl knows of the connection after the transfer.
void EndCapture(CURL* easy, HopRecord& hop);

// Keeps `chunk` of the final response's body within ExchangeRecord::kept_limit.
void KeepBody(ExchangeRecord& exchange, std::string_view chunk);

}  // namespace velto::platform::http
