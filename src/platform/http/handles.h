// Owning pointers for the libcurl and OpenSSL handles of the HTTP layer: each frees its handle
// with the library's own call when it goes, so no path can leak one or free it twice.
#pragma once

#include <curl/curl.h>
#include <openssl/x509.h>

#include <memory>

namespace velto::platform::http {

struct EasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyPtr = std::unique_ptr<CURL, EasyFree>;

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistFree>;

struct StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreFree>;

}  // namespace velto::platform::http
