#include "platform/http/checked_option.h"

namespace velto::platform::http {
namespace {

template <class T>
errors::Status Set(CURL* easy, const BaseSettings& base, CURLoption option, const char* name,
                   T value) {
  const CURLcode rc =
      base.refused_option == option ? CURLE_UNKNOWN_OPTION : curl_easy_setopt(easy, option, value);
  if (rc == CURLE_OK) return {};
  return errors::Fail(
      errors::New(std::string("libcurl refused ") + name + ": " + curl_easy_strerror(rc)));
}

}  // namespace

errors::Status SetChecked(CURL* easy, const BaseSettings& base, CURLoption option, const char* name,
                          long value) {
  return Set(easy, base, option, name, value);
}

errors::Status SetChecked(CURL* easy, const BaseSettings& base, CURLoption option, const char* name,
                          const char* value) {
  return Set(easy, base, option, name, value);
}

errors::Status SetChecked(CURL* easy, const BaseSettings& base, CURLoption option, const char* name,
                          void* value) {
  return Set(easy, base, option, name, value);
}

errors::Status SetChecked(CURL* easy, const BaseSettings& base, CURLoption option, const char* name,
                          curl_ssl_ctx_callback value) {
  return Set(easy, base, option, name, value);
}

errors::Status SetGuards(CURL* easy, const BaseSettings& base) {
  struct Guard {
    CURLoption option;
    const char* name;
    long number;
    const char* text;  // set instead of `number` when not null
  };
  static constexpr Guard kGuards[] = {
      {CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR", 0, "http,https"},
      {CURLOPT_REDIR_PROTOCOLS_STR, "CURLOPT_REDIR_PROTOCOLS_STR", 0, "http,https"},
      {CURLOPT_FOLLOWLOCATION, "CURLOPT_FOLLOWLOCATION", 0L, nullptr},
      {CURLOPT_SSL_VERIFYPEER, "CURLOPT_SSL_VERIFYPEER", 1L, nullptr},
      {CURLOPT_SSL_VERIFYHOST, "CURLOPT_SSL_VERIFYHOST", 2L, nullptr},
      {CURLOPT_PROXY_SSL_VERIFYPEER, "CURLOPT_PROXY_SSL_VERIFYPEER", 1L, nullptr},
      {CURLOPT_PROXY_SSL_VERIFYHOST, "CURLOPT_PROXY_SSL_VERIFYHOST", 2L, nullptr},
      {CURLOPT_SUPPRESS_CONNECT_HEADERS, "CURLOPT_SUPPRESS_CONNECT_HEADERS", 1L, nullptr},
  };
  for (const Guard& guard : kGuards) {
    auto set = guard.text != nullptr
                   ? SetChecked(easy, base, guard.option, guard.name, guard.text)
                   : SetChecked(easy, base, guard.option, guard.name, guard.number);
    if (!set) return set;
  }
  return {};
}

}  // namespace velto::platform::http
