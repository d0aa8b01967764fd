#include "platform/http/trust_store.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/ascii_case.h"
#include "platform/http/checked_option.h"
#include "platform/http/handles.h"
#include "platform/http/pool.h"
#include "platform/system_reason.h"

namespace velto::platform::http {
namespace {

// OpenSSL's reason for the latest error on this thread, in lower case; the queue is cleared.
std::string OpenSslReason(const char* otherwise) {
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
  std::string text = reason != nullptr ? reason : otherwise;
  return AsciiLower(text);
}

// Adds every certificate of the PEM file at `path` to `store`; the reason when it cannot.
std::optional<std::string> AddBundle(X509_STORE* store, const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "r"), std::fclose);
  if (!file) return SystemReason(errno);
  ERR_clear_error();
  STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read(file.get(), nullptr, nullptr, nullptr);
  if (infos == nullptr) return OpenSslReason("unreadable certificate data");
  int added = 0;
  for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
    X509* certificate = sk_X509_INFO_value(infos, i)->x509;
    if (certificate != nullptr && X509_STORE_add_cert(store, certificate) == 1) ++added;
  }
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  ERR_clear_error();  // a certificate listed twice is no failure
  if (added == 0) return std::string("no certificates found");
  return std::nullopt;
}

[[nodiscard]] errors::Result<StorePtr> Build(const TrustChoice& choice) {
  StorePtr store(X509_STORE_new());
  if (!store) return errors::Fail(errors::New("cannot create a certificate store"));
  if (!choice.bundle.empty()) {
    if (auto reason = AddBundle(store.get(), choice.bundle)) {
      const std::string named = choice.bundle_is_users
                                    ? "SSL_CERT_FILE " + choice.bundle
                                    : "error reading certificate file " + choice.bundle;
      return errors::Fail(errors::New(named + ": " + *reason));
    }
  }
  if (!choice.folders.empty()) {
    X509_LOOKUP* lookup = X509_STORE_add_lookup(store.get(), X509_LOOKUP_hash_dir());
    if (lookup == nullptr) return errors::Fail(errors::New("cannot look certificates up"));
    for (const std::string& folder : choice.folders) {
      X509_LOOKUP_add_dir(lookup, folder.c_str(), X509_FILETYPE_PEM);
    }
  }
  // As libcurl sets them on a store it fills: the store's own issuers first, and a trusted
  // intermediate is enough.
  X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
  return store;
}

// libcurl's own defaults, read once from a fresh handle's settings.
const SystemStore& Defaults(CURL* easy) {
  static const SystemStore defaults = [easy] {
    char* file = nullptr;
    char* dir = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CAINFO, &file);
    curl_easy_getinfo(easy, CURLINFO_CAPATH, &dir);
    return SystemStore{file != nullptr ? file : "", dir != nullptr ? dir : ""};
  }();
  return defaults;
}

// Puts the store into each new TLS context, of the server or of a proxy.
CURLcode InstallStore(CURL*, void* ssl_ctx, void* store) {
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

}  // namespace

errors::Result<X509_STORE*> TrustStore::For(const TrustChoice& choice) {
  const std::lock_guard lock(mutex_);
  return ForLocked(choice);
}

errors::Result<X509_STORE*> TrustStore::For(const SystemStore& system,
                                            const NetworkSettings& network) {
  const std::lock_guard lock(mutex_);
  Paths paths{network.ssl_cert_file, network.ssl_cert_dir};
  if (auto found = chosen_.find(paths); found != chosen_.end()) return found->second;
  const auto c_str = [](const std::optional<std::string>& path) {
    return path ? path->c_str() : nullptr;
  };
  auto choice = ChooseTrust(system, c_str(paths.first), c_str(paths.second), RealTrustFiles());
  if (!choice) return errors::Fail(choice.error());
  auto store = ForLocked(*choice);
  if (store) chosen_.emplace(std::move(paths), *store);
  return store;
}

errors::Result<X509_STORE*> TrustStore::ForLocked(const TrustChoice& choice) {
  if (auto found = stores_.find(choice); found != stores_.end()) return found->second.get();
  auto built = Build(choice);
  if (!built) return errors::Fail(built.error());
  return stores_.emplace(choice, std::move(*built)).first->second.get();
}

TrustStore& ProcessTrustStore() {
  static TrustStore* const store = new TrustStore;  // used until the process ends
  return *store;
}

errors::Result<TrustChoice> TrustInEffect(const NetworkSettings& network) {
  InitLibcurl();
  const EasyPtr easy(curl_easy_init());  // libcurl's defaults, unless already read from a handle
  if (easy == nullptr) return errors::Fail(errors::New("http: cannot create a handle"));
  const SystemStore& system = Defaults(easy.get());
  const auto text = [](const std::optional<std::string>& value) {
    return value ? value->c_str() : nullptr;
  };
  return ChooseTrust(system, text(network.ssl_cert_file), text(network.ssl_cert_dir),
                     RealTrustFiles());
}

errors::Status SetTrust(CURL* easy, const BaseSettings& base) {
  // Defaults first: they are read while libcurl's own paths are still set.
  const SystemStore& system = Defaults(easy);
  TrustStore& trust = base.trust_store != nullptr ? *base.trust_store : ProcessTrustStore();
  auto store = trust.For(system, base.network);
  if (!store) return errors::Fail(store.error());
  const char* const none = nullptr;  // libcurl's own certificate paths unset
  const errors::Status sets[] = {
      VELTO_SET_OPTION(easy, base, CURLOPT_CAINFO, none),
      VELTO_SET_OPTION(easy, base, CURLOPT_CAPATH, none),
      VELTO_SET_OPTION(easy, base, CURLOPT_PROXY_CAINFO, none),
      VELTO_SET_OPTION(easy, base, CURLOPT_PROXY_CAPATH, none),
      VELTO_SET_OPTION(easy, base, CURLOPT_SSL_CTX_DATA, static_cast<void*>(*store)),
      VELTO_SET_OPTION(easy, base, CURLOPT_SSL_CTX_FUNCTION, &InstallStore),
  };
  for (const errors::Status& set : sets) {
    if (!set) return set;
  }
  return {};
}

}  // namespace velto::platform::http
