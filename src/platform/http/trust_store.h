// The certificate store TLS verifies against, built once per trust choice and shared by every
// connection, the server's and an https proxy's alike.
//
// A bundle file is parsed once into the store (OpenSSL would otherwise parse it again for every
// connection); a folder is added as a lookup, so a handshake reads only the few certificates
// it needs from it. Each handle gets the store from its TLS context callback, with libcurl's
// own certificate paths unset, so libcurl adds nothing of its own. Failures to read a bundle
// are Velto's own texts: "SSL_CERT_FILE <path>: <reason>" for the user's file, "error reading
// certificate file <path>: <reason>" for the system's.
//
// libcurl sees the same settings for every store, so a pooled connection or TLS session is
// reused whatever the choice: the choice is taken to stay the same for a run, as the
// environment does.
//
// Threads: For and SetTrust may be called from any thread; the stores live as long as their
// TrustStore, the process's for the whole run.
#pragma once

#include <curl/curl.h>
#include <openssl/x509.h>

#include <map>
#include <mutex>

#include "errors/error.h"
#include "platform/http/base_settings.h"
#include "platform/http/trust.h"

namespace velto::platform::http {

class TrustStore {
 public:
  TrustStore() = default;
  ~TrustStore();
  TrustStore(const TrustStore&) = delete;
  TrustStore& operator=(const TrustStore&) = delete;

  // The store for `choice`: built on first request, the same one after that. A store that
  // could not be built is not kept.
  [[nodiscard]] errors::Result<X509_STORE*> For(const TrustChoice& choice);

 private:
  std::mutex mutex_;
  std::map<TrustChoice, X509_STORE*> stores_;
};

// The process's store, never destroyed.
TrustStore& ProcessTrustStore();

// The trust `network` chooses against libcurl's defaults (trust.h), as an exchange would choose
// it: for saying which file and folders a run reads.
[[nodiscard]] errors::Result<TrustChoice> TrustInEffect(const NetworkSettings& network);

// Sets `easy` to trust what SSL_CERT_FILE and SSL_CERT_DIR say now, for the server and an https
// proxy, from the base's store (null: the process's); libcurl's defaults are read from the
// first handle.
[[nodiscard]] errors::Status SetTrust(CURL* easy, const BaseSettings& base);

}  // namespace velto::platform::http
