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

// Where a TLS context keeps the store it is to read: an index of OpenSSL's extra data.
int PendingIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// At each step of a handshake: once its ClientHello is on the wire, reads the context's store
// while the server answers and puts it in place of the context's empty one. The context then
// forgets the store and the callback, so no later step (a HelloRetryRequest, an alert at
// close) comes back here. A store that cannot be read leaves the context trusting nothing.
void OnHandshakeStep(const SSL* ssl, int where, int) {
  if ((where & SSL_CB_LOOP) == 0 || SSL_get_state(ssl) != TLS_ST_CW_CLNT_HELLO) return;
  SSL_CTX* ctx = SSL_get_SSL_CTX(ssl);
  auto* pending = static_cast<LazyStore*>(SSL_CTX_get_ex_data(ctx, PendingIndex()));
  if (pending == nullptr) return;
  SSL_CTX_set_ex_data(ctx, PendingIndex(), nullptr);
  SSL_CTX_set_info_callback(ctx, nullptr);
  (void)BIO_flush(SSL_get_wbio(ssl));  // the ClientHello leaves before the reading starts
  if (auto store = pending->Get()) SSL_CTX_set1_cert_store(ctx, *store);
}

// From libcurl, for each new TLS context of the server or of a proxy: the store to read once
// the ClientHello is out.
CURLcode AwaitClientHello(CURL*, void* ssl_ctx, void* pending) {
  auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
  if (SSL_CTX_set_ex_data(ctx, PendingIndex(), pending) != 1) return CURLE_SSL_CERTPROBLEM;
  SSL_CTX_set_info_callback(ctx, &OnHandshakeStep);
  return CURLE_OK;
}

}  // namespace

errors::Result<X509_STORE*> LazyStore::Get() {
  const std::lock_guard lock(mutex_);
  if (!read_) {
    read_ = true;
    auto built = Build(choice_);
    if (built) {
      store_ = std::move(*built);
    } else {
      failure_ = built.error();
    }
  }
  if (failure_) return errors::Fail(failure_);
  return store_.get();
}

errors::Error LazyStore::Failure() {
  const std::lock_guard lock(mutex_);
  return failure_;
}

errors::Result<LazyStore*> TrustStore::For(const SystemStore& system,
                                           const NetworkSettings& network) {
  const std::lock_guard lock(mutex_);
  Paths paths{network.ssl_cert_file, network.ssl_cert_dir};
  if (auto found = chosen_.find(paths); found != chosen_.end()) return found->second;
  const auto c_str = [](const std::optional<std::string>& path) {
    return path ? path->c_str() : nullptr;
  };
  auto choice = ChooseTrust(system, c_str(paths.first), c_str(paths.second), RealTrustFiles());
  if (!choice) return errors::Fail(choice.error());
  LazyStore& store = stores_.try_emplace(*choice, *choice).first->second;
  chosen_.emplace(std::move(paths), &store);
  return &store;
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

errors::Result<LazyStore*> SetTrust(CURL* easy, const BaseSettings& base) {
  // Defaults first: they are read while libcurl's own paths are still set.
  const SystemStore& system = Defaults(easy);
  TrustStore& trust = base.trust_store != nullptr ? *base.trust_store : ProcessTrustStore();
  auto store = trust.For(system, base.network);
  if (!store) return errors::Fail(store.error());
  if (errors::Error failed = (*store)->Failure()) return errors::Fail(failed);
  const char* const none = nullptr;  // libcurl's own certificate paths unset
  const errors::Status sets[] = {
      VELTO_SET_OPTION(easy, base, CURLOPT_CAINFO, none),
      VELTO_SET_OPTION(easy, base, CURLOPT_CAPATH, none),
      VELTO_SET_OPTION(easy, base, CURLOPT_PROXY_CAINFO, none),
      VELTO_SET_OPTION(easy, base, CURLOPT_PROXY_CAPATH, none),
      VELTO_SET_OPTION(easy, base, CURLOPT_SSL_CTX_DATA, static_cast<void*>(*store)),
      VELTO_SET_OPTION(easy, base, CURLOPT_SSL_CTX_FUNCTION, &AwaitClientHello),
  };
  for (const errors::Status& set : sets) {
    if (!set) return errors::Fail(set.error());
  }
  return *store;
}

}  // namespace velto::platform::http
