/*
 * Keeps one libcurl share handle per trust key in a process-wide map. SharedPool finds or makes
 * the handle under its own mutex, while libcurl guards the shared data through the Lock and Unlock
 * callbacks.
 */
#include "platform/http/pool.h"

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

namespace velto::platform::http {
namespace {

// One mutex per kind of data, used by all pools alike, so a DNS lookup does not wait for the
// connection cache.
std::array<std::mutex, CURL_LOCK_DATA_LAST>& Locks() {
  static std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  return locks;
}

void Lock(CURL*, curl_lock_data data, curl_lock_access, void*) { Locks()[data].lock(); }
void Unlock(CURL*, curl_lock_data data, void*) { Locks()[data].unlock(); }

CURLSH* MakePool() {
  InitLibcurl();
  CURLSH* share = curl_share_init();
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, Lock);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, Unlock);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  return share;
}

// What makes two clients trust alike.
using TrustKey =
    std::tuple<const TrustStore*, std::optional<std::string>, std::optional<std::string>>;

}  // namespace

void InitLibcurl() {
  // The initialiser of a local static runs once even when threads race, and the others wait for
  // it.
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

CURLSH* SharedPool(const BaseSettings& base) {
  // Never cleaned up: clients may outlive static destruction order, and the OS closes sockets.
  static auto* const pools = new std::map<TrustKey, CURLSH*>;
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  // A new key inserts a null pointer; the reference lets the assignment below fill that same
  // entry.
  CURLSH*& pool =
      (*pools)[TrustKey{base.trust_store, base.network.ssl_cert_file, base.network.ssl_cert_dir}];
  if (pool == nullptr) pool = MakePool();
  return pool;
}

}  // namespace velto::platform::http
