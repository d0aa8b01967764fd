// A test seam: caps the deadline of every exchange of every Client, so a test can show how a
// silent server is cut off without waiting the full 30 seconds. Nothing in the product sets
// it; with no cap, each Client's own deadline holds.
#pragma once

#include <chrono>
#include <optional>

namespace velto::platform::http {

// Caps deadlines while it lives; restores the previous cap when it goes.
class ScopedDeadlineCap {
 public:
  explicit ScopedDeadlineCap(std::chrono::milliseconds cap);
  ~ScopedDeadlineCap();
  ScopedDeadlineCap(const ScopedDeadlineCap&) = delete;
  ScopedDeadlineCap& operator=(const ScopedDeadlineCap&) = delete;

 private:
  std::optional<std::chrono::milliseconds> previous_;
};

// The deadline an exchange gets: `timeout` (zero: none) under the cap, if one is set.
std::chrono::milliseconds EffectiveTimeout(std::chrono::milliseconds timeout);

}  // namespace velto::platform::http
