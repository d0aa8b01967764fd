// The certificate store TLS verifies against, built once per trust choice and shared by every
// connection, the server's and an https proxy's alike.
//
// A bundle file is parsed once into the store (OpenSSL would otherwise parse it again for every
// connection); a folder is added as a lookup, so a handshake reads only the few certificates
// it needs from it. The store is read when the first handshake that needs it has written its
// ClientHello, so that the reading overlaps the wait for the server's answer: each handle's TLS
// context callback installs an info callback that swaps the store into the context at that
// point, with libcurl's own certificate paths unset, so libcurl adds nothing of its own.
// Failures to read a bundle are Velto's own texts: "SSL_CERT_FILE <path>: <reason>" for the
// user's file, "error reading certificate file <path>: <reason>" for the system's. The
// handshake that read it then fails for want of trusted CAs, and its exchange takes that text
// for libcurl's; every later exchange of the choice fails with it before connecting.
//
// The choice is made once per pair of SSL_CERT_FILE and SSL_CERT_DIR values a store is asked
// for, the run's network settings, and kept with the store it chose: a file named there that is
// missing is reported, naming it, by every connection that needs it, before it connects, and
// one removed after the store was read is not noticed. libcurl sees the same settings for every
// store, so the clients of each store and pair of paths have a connection pool of their own
// (pool.h).
//
// Threads: For and SetTrust may be called from any thread, and handshakes on several threads
// wait for the one read; the stores live as long as their TrustStore, the process's for the
// whole run.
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

// The store of one trust choice, read on first use.
class LazyStore {
 public:
  explicit LazyStore(TrustChoice choice) : choice_(std::move(choice)) {}
  LazyStore(const LazyStore&) = delete;
  LazyStore& operator=(const LazyStore&) = delete;

  // The store, read on the first call; the same store, or the same failure, after that.
  [[nodiscard]] errors::Result<X509_STORE*> Get();
  // Why reading the store failed; null while it has not been read or was read.
  errors::Error Failure();

 private:
  const TrustChoice choice_;
  std::mutex mutex_;
  bool read_ = false;
  StorePtr store_;
  errors::Error failure_;
};

class TrustStore {
 public:
  TrustStore() = default;
  ~TrustStore() = default;
  TrustStore(const TrustStore&) = delete;
  TrustStore& operator=(const TrustStore&) = delete;

  // The store for the trust paths of `network`, chosen against `system` on the first request
  // for those paths (trust.h) and the same one after that; not read yet. A choice that failed
  // is not kept.
  [[nodiscard]] errors::Result<LazyStore*> For(const SystemStore& system,
                                               const NetworkSettings& network);

 private:
  using Paths = std::pair<std::optional<std::string>, std::optional<std::string>>;

  std::mutex mutex_;
  std::map<TrustChoice, LazyStore> stores_;
  std::map<Paths, LazyStore*> chosen_;
};

// The process's store, never destroyed.
TrustStore& ProcessTrustStore();

// The trust `network` chooses against libcurl's defaults (trust.h), as an exchange would choose
// it: for saying which file and folders a run reads.
[[nodiscard]] errors::Result<TrustChoice> TrustInEffect(const NetworkSettings& network);

// Sets `easy` to trust what the base's SSL_CERT_FILE and SSL_CERT_DIR name, for the server and
// an https proxy, from the base's stores (null: the process's), and returns the store it will
// read; libcurl's defaults are read from the first handle. Fails when the choice fails or the
// store was read before and failed.
[[nodiscard]] errors::Result<LazyStore*> SetTrust(CURL* easy, const BaseSettings& base);

}  // namespace velto::platform::http
