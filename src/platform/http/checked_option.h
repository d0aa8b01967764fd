// Setting a libcurl option so that its refusal cannot pass unnoticed. Every option of a
// handle is set this way: the guards of security (allowed protocols, no redirects of libcurl's
// own, verification, the trusted certificates of the server and of an https proxy, the proxy's
// reply kept apart) and the rest alike (method, URL, time-out, headers, callbacks). A refused
// one fails the exchange with a clear error before anything is sent, naming the option as its
// macro is spelled:
//
//   if (auto set = VELTO_SET_OPTION(easy, base, CURLOPT_URL, url.c_str()); !set) return set;
//
// The base of the client's settings may name one option to answer as refused (base_settings.h).
#pragma once

#include <curl/curl.h>

#include <type_traits>

#include "errors/error.h"
#include "platform/http/base_settings.h"

namespace velto::platform::http {

// Whether libcurl answered `rc` to the option named `name`: success, or a failure reading
// "libcurl refused <name>: <libcurl's reason>".
[[nodiscard]] errors::Status CheckedAnswer(CURLcode rc, const char* name);

// Sets `option` (named `name` in the error) to `value`. Only the types libcurl's variable
// argument list takes: long, curl_off_t, a pointer or a function pointer.
template <class T>
[[nodiscard]] errors::Status SetChecked(CURL* easy, const BaseSettings& base, CURLoption option,
                                        const char* name, T value) {
  static_assert(std::is_same_v<T, long> || std::is_same_v<T, curl_off_t> || std::is_pointer_v<T> ||
                    std::is_null_pointer_v<T>,
                "libcurl reads an option as a long, a curl_off_t or a pointer");
  if (base.refused_option == option) return CheckedAnswer(CURLE_UNKNOWN_OPTION, name);
  return CheckedAnswer(curl_easy_setopt(easy, option, value), name);
}

// SetChecked with the option named by its own macro, as in libcurl's errors and manual.
#define VELTO_SET_OPTION(easy, base, option, value) \
  ::velto::platform::http::SetChecked((easy), (base), (option), #option, (value))
// Sets the guards every exchange of a handle keeps: http and https only, also for redirects;
// libcurl's own redirect following off (Client follows them by its rules); peer and host
// verification on, of the server and of an https proxy; a proxy's CONNECT reply withheld
// from the header callback. Fails with the first refusal.
[[nodiscard]] errors::Status SetGuards(CURL* easy, const BaseSettings& base);

}  // namespace velto::platform::http
