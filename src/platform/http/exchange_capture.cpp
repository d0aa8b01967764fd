#include "platform/http/exchange_capture.h"

#include <openssl/ssl.h>

#include "platform/http/checked_option.h"

namespace velto::platform::http {
namespace {

// The version of the TLS session of the transfer under way, read while it is live.
std::string TlsVersion(CURL* easy) {
  curl_tlssessioninfo* info = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || info == nullptr ||
      info->backend != CURLSSLBACKEND_OPENSSL || info->internals == nullptr) {
    return {};
  }
  return SSL_get_version(static_cast<SSL*>(info->internals));
}

// The protocol of the connection a request goes out on, from TLS's ALPN ("h2": HTTP/2).
std::string Protocol(CURL* easy) {
  curl_tlssessioninfo* info = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || info == nullptr ||
      info->backend != CURLSSLBACKEND_OPENSSL || info->internals == nullptr) {
    return "HTTP/1.1";
  }
  const unsigned char* alpn = nullptr;
  unsigned int length = 0;
  SSL_get0_alpn_selected(static_cast<SSL*>(info->internals), &alpn, &length);
  return std::string_view(reinterpret_cast<const char*>(alpn), alpn != nullptr ? length : 0) == "h2"
             ? "HTTP/2"
             : "HTTP/1.1";
}

// The connection facts of the transfer under way or just over.
void ReadConnection(CURL* easy, HopRecord& hop) {
  long connects = 0;
  long port = 0;
  char* ip = nullptr;
  curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
  curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip);
  curl_easy_getinfo(easy, CURLINFO_PRIMARY_PORT, &port);
  hop.new_connection = connects > 0;
  if (ip != nullptr && *ip != '\0') {
    const bool v6 = std::string_view(ip).find(':') != std::string_view::npos;
    std::string address = v6 ? "[" : "";
    address.append(ip);
    address.append(v6 ? "]:" : ":");
    address.append(std::to_string(port));
    hop.address = std::move(address);
  }
}

int OnDebug(CURL* easy, curl_infotype type, char* data, size_t size, void* user) {
  const auto& capture = *static_cast<Capture*>(user);
  HopRecord& hop = capture.exchange->hops.back();
  const std::string_view text(data, size);
  switch (type) {
    case CURLINFO_HEADER_OUT:
      hop.heads.push_back({std::string(text), {}});
      ReadConnection(easy, hop);
      if (!text.starts_with("CONNECT ")) {
        hop.tls_version = TlsVersion(easy);
        hop.http_version = Protocol(easy);
      }
      capture.observer->Progress(*capture.exchange);
      break;
    case CURLINFO_HEADER_IN:
      if (hop.heads.empty()) hop.heads.emplace_back();
      hop.heads.back().received.emplace_back(text);
      capture.observer->Progress(*capture.exchange);
      break;
    default:  // CURLINFO_TEXT carries proxy credentials and, over HTTP/2, header values
      break;
  }
  return 0;
}

const char* VersionName(long version) {
  switch (version) {
    case CURL_HTTP_VERSION_1_0:
      return "HTTP/1.0";
    case CURL_HTTP_VERSION_1_1:
      return "HTTP/1.1";
    case CURL_HTTP_VERSION_2_0:
      return "HTTP/2";
    case CURL_HTTP_VERSION_3:
      return "HTTP/3";
    default:
      return "";
  }
}

}  // namespace

void AddHop(ExchangeRecord& exchange, const Request& request, const std::string& proxy) {
  HopRecord& hop = exchange.hops.emplace_back();
  hop.method = request.method;
  hop.url = request.url;
  hop.body = request.body;
  hop.proxy = proxy;
}

errors::Status StartCapture(CURL* easy, const BaseSettings& base, Capture& capture) {
  const errors::Status sets[] = {
      VELTO_SET_OPTION(easy, base, CURLOPT_DEBUGFUNCTION, &OnDebug),
      VELTO_SET_OPTION(easy, base, CURLOPT_DEBUGDATA, static_cast<void*>(&capture)),
      VELTO_SET_OPTION(easy, base, CURLOPT_VERBOSE, 1L),
  };
  for (const errors::Status& set : sets) {
    if (!set) return set;
  }
  return {};
}

void EndCapture(CURL* easy, const BaseSettings& base, const Capture& capture) {
  HopRecord& hop = capture.exchange->hops.back();
  void* const no_data = nullptr;
  const errors::Status unsets[] = {
      VELTO_SET_OPTION(easy, base, CURLOPT_VERBOSE, 0L),
      VELTO_SET_OPTION(easy, base, CURLOPT_DEBUGDATA, no_data),
  };
  (void)unsets;  // refused or not, the next exchange sets both anew before it is captured
  long version = 0;
  curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &hop.status);
  ReadConnection(easy, hop);
  if (const char* name = VersionName(version); *name != '\0') hop.http_version = name;
}

void KeepBody(ExchangeRecord& exchange, std::string_view chunk) {
  exchange.body_size += chunk.size();
  const std::size_t room = ExchangeRecord::kept_limit - exchange.body.size();
  exchange.body.append(chunk.substr(0, room));
}

}  // namespace velto::platform::http
