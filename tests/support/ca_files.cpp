/*
 * Asks libcurl and OpenSSL themselves for the CA locations and the hashed name, so the callers
 * need not know the paths of a system or the hash.
 */
#include "tests/support/ca_files.h"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>

namespace velto::test_support {

DefaultCaStore CurlDefaultCaStore() {
  CURL* easy = curl_easy_init();
  char* file = nullptr;
  char* dir = nullptr;
  curl_easy_getinfo(easy, CURLINFO_CAINFO, &file);
  curl_easy_getinfo(easy, CURLINFO_CAPATH, &dir);
  // The two strings belong to the handle, so they are copied before the cleanup frees them.
  DefaultCaStore store{file != nullptr ? file : "", dir != nullptr ? dir : ""};
  curl_easy_cleanup(easy);
  return store;
}

std::string HashedCertName(const std::string& pem_file) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(pem_file.c_str(), "r"), std::fclose);
  if (!file) return "";
  std::unique_ptr<X509, void (*)(X509*)> cert(PEM_read_X509(file.get(), nullptr, nullptr, nullptr),
                                              X509_free);
  if (!cert) return "";
  char name[32];
  // The hash is padded to eight digits: 0x1a2b gives "00001a2b.0".
  const int length =
      std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(cert.get()));
  return length > 0 ? std::string(name, static_cast<std::size_t>(length)) : "";
}

}  // namespace velto::test_support
