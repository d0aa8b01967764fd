#include "platform/http/pool.h"

#include <array>
#include <mutex>

namespace velto::platform::http {
namespace {

std::array<std::mutex, CURL_LOCK_DATA_LAST>& Locks() {
  static std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  return locks;
}

void Lock(CURL*, curl_lock_data data, curl_lock_access, void*) { Locks()[data].lock(); }
void Unlock(CURL*, curl_lock_data data, void*) { Locks()[data].unlock(); }

CURLSH* MakePool() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURLSH* share = curl_share_init();
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, Lock);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, Unlock);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  return share;
}

}  // namespace

CURLSH* SharedPool() {
  // Never cleaned up: clients may outlive static destruction order, and the OS closes sockets.
  static CURLSH* const pool = MakePool();
  return pool;
}

}  // namespace velto::platform::http
