/*
 * Keeps one process-wide cap in an atomic, which scoped objects swap in and out and
 * EffectiveTimeout reads. Nested caps must end in reverse order of creation, as each restores the
 * value it found.
 */
#include "platform/http/deadline_cap.h"

#include <algorithm>
#include <atomic>

namespace velto::platform::http {
namespace {

// Milliseconds; negative: no cap.
std::atomic<long long> cap_ms{-1};

}  // namespace

ScopedDeadlineCap::ScopedDeadlineCap(std::chrono::milliseconds cap) {
  const long long old = cap_ms.exchange(cap.count());
  if (old >= 0) previous_ = std::chrono::milliseconds(old);
}

ScopedDeadlineCap::~ScopedDeadlineCap() { cap_ms.store(previous_ ? previous_->count() : -1); }

std::chrono::milliseconds EffectiveTimeout(std::chrono::milliseconds timeout) {
  const long long cap = cap_ms.load();
  if (cap < 0) return timeout;
  const std::chrono::milliseconds limit(cap);
  // With a cap of 200 ms, a timeout of 30000 gives 200, one of 100 stays 100, and zero, meaning no
  // limit, becomes 200.
  return timeout.count() > 0 ? std::min(timeout, limit) : limit;
}

}  // namespace velto::platform::http
