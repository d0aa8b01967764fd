/*
 * Turns libcurl's answers to option calls into errors, and applies the guards of a handle through
 * that check.
 */
#include "platform/http/checked_option.h"

namespace velto::platform::http {
errors::Status CheckedAnswer(CURLcode rc, const char* name) {
  if (rc == CURLE_OK) return {};
  return errors::Fail(
      errors::New(std::string("libcurl refused ") + name + ": " + curl_easy_strerror(rc)));
}
errors::Status SetGuards(CURL* easy, const BaseSettings& base) {
  // Building the array makes every call, in this order, before any answer is looked at, so one
  // refusal does not keep the later guards from being set. The value 2 for VERIFYHOST makes
  // libcurl match the certificate's name against the host.
  const errors::Status guards[] = {
      VELTO_SET_OPTION(easy, base, CURLOPT_PROTOCOLS_STR, "http,https"),
      VELTO_SET_OPTION(easy, base, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"),
      VELTO_SET_OPTION(easy, base, CURLOPT_FOLLOWLOCATION, 0L),
      VELTO_SET_OPTION(easy, base, CURLOPT_SSL_VERIFYPEER, 1L),
      VELTO_SET_OPTION(easy, base, CURLOPT_SSL_VERIFYHOST, 2L),
      VELTO_SET_OPTION(easy, base, CURLOPT_PROXY_SSL_VERIFYPEER, 1L),
      VELTO_SET_OPTION(easy, base, CURLOPT_PROXY_SSL_VERIFYHOST, 2L),
      VELTO_SET_OPTION(easy, base, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L),
  };
  for (const errors::Status& set : guards) {
    if (!set) return set;  // the first refusal; a handle with one is never used
  }
  return {};
}

}  // namespace velto::platform::http
