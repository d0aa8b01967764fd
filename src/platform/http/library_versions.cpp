/*
 * Builds one line naming libcurl and its TLS and HTTP/2 libraries from what libcurl reports at run
 * time, leaving out those it reports as null.
 */
#include "platform/http/library_versions.h"

#include <curl/curl.h>

namespace velto::platform::http {

std::string LibraryVersions() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  std::string text = std::string("libcurl/") + info->version;
  if (info->ssl_version != nullptr) text.append(" ").append(info->ssl_version);
  if (info->nghttp2_version != nullptr) text.append(" nghttp2/").append(info->nghttp2_version);
  return text;
}

}  // namespace velto::platform::http
