/*
 * Records what one transfer sends and receives by way of libcurl's debug callback. StartCapture
 * points the handle at a HopRecord before the transfer, OnDebug fills it while the transfer runs,
 * and EndCapture detaches it and adds the connection's facts afterwards. The record must stay at
 * its place in memory between those two calls, since libcurl holds its bare pointer. KeepBody
 * works apart from this, on the exchange's body.
 */
#include "platform/http/exchange_capture.h"

#include <openssl/ssl.h>

#include "platform/http/checked_option.h"
#include "platform/http/proxy_choice.h"

namespace velto::platform::http {
namespace {

// The version of the TLS session of the transfer under way, read while it is live.
std::string TlsVersion(CURL* easy) {
  // Empty for a connection without TLS or a libcurl built on another TLS library; the cast below
  // holds for OpenSSL alone.
  curl_tlssessioninfo* info = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || info == nullptr ||
      info->backend != CURLSSLBACKEND_OPENSSL || info->internals == nullptr) {
    return {};
  }
  return SSL_get_version(static_cast<SSL*>(info->internals));
}

int OnDebug(CURL* easy, curl_infotype type, char* data, size_t size, void* user) {
  auto& hop = *static_cast<HopRecord*>(user);
  const std::string_view text(data, size);
  switch (type) {
    case CURLINFO_HEADER_OUT:
      // Each outgoing head opens an entry and the header lines that follow join the latest one, so
      // a proxy tunnel gives two entries: CONNECT, then the request itself. CONNECT precedes TLS
      // with the server, hence no version is read for it.
      hop.heads.push_back({std::string(text), {}});
      if (!text.starts_with("CONNECT ")) hop.tls_version = TlsVersion(easy);
      break;
    case CURLINFO_HEADER_IN:
      // Header lines may come before any recorded head; back() needs an entry to exist.
      if (hop.heads.empty()) hop.heads.emplace_back();
      hop.heads.back().received.emplace_back(text);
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

errors::Status StartCapture(CURL* easy, const Request& request, const BaseSettings& base,
                            HopRecord& hop) {
  hop.url = request.url;
  hop.body = request.body;
  hop.proxy = ProxyFor(request.url, base.network);
  const errors::Status sets[] = {
      VELTO_SET_OPTION(easy, base, CURLOPT_DEBUGFUNCTION, &OnDebug),
      VELTO_SET_OPTION(easy, base, CURLOPT_DEBUGDATA, static_cast<void*>(&hop)),
      VELTO_SET_OPTION(easy, base, CURLOPT_VERBOSE, 1L),
  };
  for (const errors::Status& set : sets) {
    if (!set) return set;
  }
  return {};
}

void EndCapture(CURL* easy, const BaseSettings& base, HopRecord& hop) {
  void* const no_data = nullptr;
  // Clearing DEBUGDATA keeps a reused handle from holding a pointer to a record that may be gone.
  const errors::Status unsets[] = {
      VELTO_SET_OPTION(easy, base, CURLOPT_VERBOSE, 0L),
      VELTO_SET_OPTION(easy, base, CURLOPT_DEBUGDATA, no_data),
  };
  (void)unsets;  // refused or not, the next exchange sets both anew before it is captured
  long connects = 0;
  long version = 0;
  long port = 0;
  char* ip = nullptr;
  curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
  curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
  curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip);
  curl_easy_getinfo(easy, CURLINFO_PRIMARY_PORT, &port);
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &hop.status);
  // libcurl counts the connections this transfer had to open; zero means an existing one was
  // reused.
  hop.new_connection = connects > 0;
  hop.http_version = VersionName(version);
  if (ip != nullptr && *ip != '\0') {
    // A colon in the text marks IPv6, which is bracketed so that the port's colon stays distinct.
    const bool v6 = std::string_view(ip).find(':') != std::string_view::npos;
    std::string address = v6 ? "[" : "";
    address.append(ip);
    address.append(v6 ? "]:" : ":");
    address.append(std::to_string(port));
    hop.address = std::move(address);
  }
}

void KeepBody(ExchangeRecord& exchange, std::string_view chunk) {
  exchange.body_size += chunk.size();
  // The size counts every byte, the text stops at the limit: with a limit of 10 and 8 bytes kept,
  // a chunk of 5 adds 2 to the text and 5 to the size. Appending no more than room keeps this
  // subtraction from wrapping below zero.
  const std::size_t room = ExchangeRecord::kept_limit - exchange.body.size();
  exchange.body.append(chunk.substr(0, room));
}

}  // namespace velto::platform::http
