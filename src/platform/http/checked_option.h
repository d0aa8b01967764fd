// Setting a libcurl option whose refusal must not pass unnoticed: the options that guard
// security (allowed protocols, no redirects of libcurl's own, verification, the trusted
// certificates of the server and of an https proxy, the proxy's reply kept apart). A refused
// one fails the exchange with a clear error before anything is sent; a request never goes out
// without its guard. The base of the client's settings may name one option to answer as
// refused (base_settings.h).
#pragma once

#include <curl/curl.h>

#include <string>

#include "errors/error.h"
#include "platform/http/base_settings.h"

namespace velto::platform::http {

// Sets `option` (named `name` in the error) to `value`, or fails as
// "libcurl refused <name>: <libcurl's reason>".
[[nodiscard]] errors::Status SetChecked(CURL* easy, const BaseSettings& base, CURLoption option,
                                        const char* name, long value);
[[nodiscard]] errors::Status SetChecked(CURL* easy, const BaseSettings& base, CURLoption option,
                                        const char* name, const char* value);
[[nodiscard]] errors::Status SetChecked(CURL* easy, const BaseSettings& base, CURLoption option,
                                        const char* name, void* value);
[[nodiscard]] errors::Status SetChecked(CURL* easy, const BaseSettings& base, CURLoption option,
                                        const char* name, curl_ssl_ctx_callback value);

// Sets the guards every exchange of a handle keeps: http and https only, also for redirects;
// libcurl's own redirect following off (Client follows them by its rules); peer and host
// verification on, of the server and of an https proxy; a proxy's CONNECT reply withheld
// from the header callback. Fails with the first refusal.
[[nodiscard]] errors::Status SetGuards(CURL* easy, const BaseSettings& base);

}  // namespace velto::platform::http
