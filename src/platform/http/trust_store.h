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
// The choice is made once per pair of SSL_CERT_FILE and SSL_CERT_DIR values a store is asked
// for, the run's network settings, and kept with the store it chose: a file named there that is
// missing is reported, naming it, by every connection that needs it, and one removed after the
// store was built is not noticed. libcurl sees the same settings for every store, so the
// clients of each store and pair of paths have a connection pool of their own (pool.h).
//
// Threads: For and SetTrust may be called from any thread; the stores live as long as their
// TrustStore, the process's for the whole run.
#pragma once

#include <curl/curl.h>
#include <openssl/x509.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "errors/error.h"
#include "platform/http/base_settings.h"
#include "platform/http/handles.h"
#include "platform/http/network_settings.h"
#include "platform/http/trust.h"

namespace velto::platform::http {

class TrustStore {
 public:
  TrustStore() = default;
  ~TrustStore() = default;
  TrustStore(const TrustStore&) = delete;
  TrustStore& operator=(const TrustStore&) = delete;

  // The store for `choice`: built on first request, the same one after that. A store that
  // could not be built is not kept.
  [[nodiscard]] errors::Result<X509_STORE*> For(const TrustChoice& choice);

  // The store for the trust paths of `network`, chosen against `system` on the first request
  // for those paths (trust.h) and the same one after that.
  [[nodiscard]] errors::Result<X509_STORE*> For(const SystemStore& system,
                                                const NetworkSettings& network);

 private:
  using Paths = std::pair<std::optional<std::string>, std::optional<std::string>>;
  [[nodiscard]] errors::Result<X509_STORE*> ForLocked(const TrustChoice& choice);

  std::mutex mutex_;
  std::map<TrustChoice, StorePtr> stores_;
  std::map<Paths, X509_STORE*> chosen_;
};

// The process's store, never destroyed.
TrustStore& ProcessTrustStore();

// The trust `network` chooses against libcurl's defaults (trust.h), as an exchange would choose
// it: for saying which file and folders a run reads.
[[nodiscard]] errors::Result<TrustChoice> TrustInEffect(const NetworkSettings& network);

// Sets `easy` to trust what the base's SSL_CERT_FILE and SSL_CERT_DIR name, for the server and
// an https proxy, from the base's store (null: the process's); libcurl's defaults are read from
// the first handle.
[[nodiscard]] errors::Status SetTrust(CURL* easy, const BaseSettings& base);

}  // namespace velto::platform::http
