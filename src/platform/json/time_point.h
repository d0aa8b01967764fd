// A point in time to the nanosecond, UTC, over every date a record can carry.
//
// It holds whole seconds since 1970-01-01T00:00:00Z as a signed 64-bit count and the
// nanoseconds within that second, so the years 0000 to 9999 (and far beyond) fit with every
// nanosecond; std::chrono's nanosecond time points end in 1677 and 2262. Default-constructed
// it is the zero time, the epoch. Every time point of the system clock to the nanosecond
// converts to it exactly. Points compare in time order.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <type_traits>

namespace velto::platform::json {

class TimePoint {
 public:
  constexpr TimePoint() = default;
  // Implicit on purpose: every time point of the system clock to the nanosecond or coarser
  // (days, seconds, milliseconds ...) is one.
  template <class Duration>
    requires std::is_convertible_v<Duration, std::chrono::nanoseconds>
  constexpr TimePoint(std::chrono::sys_time<Duration> t)  // NOLINT
      : TimePoint(std::chrono::floor<std::chrono::seconds>(t),
                  t - std::chrono::floor<std::chrono::seconds>(t)) {}
  // `seconds` plus `fraction`; a fraction of a second or more, or below zero, carries over.
  constexpr TimePoint(std::chrono::sys_seconds seconds, std::chrono::nanoseconds fraction)
      : seconds_(seconds.time_since_epoch().count()), nanos_(fraction.count()) {
    const std::int64_t carry = nanos_ / kNanosPerSecond - (nanos_ % kNanosPerSecond < 0 ? 1 : 0);
    seconds_ += carry;
    nanos_ -= carry * kNanosPerSecond;
  }

  // The latest point this type holds.
  static constexpr TimePoint Max() {
    return TimePoint(std::chrono::sys_seconds::max(),
                     std::chrono::nanoseconds(kNanosPerSecond - 1));
  }

  // Whole seconds since the epoch (rounded down), and the nanoseconds after them (0 to
  // 999'999'999).
  constexpr std::chrono::sys_seconds Seconds() const {
    return std::chrono::sys_seconds(std::chrono::seconds(seconds_));
  }
  constexpr std::chrono::nanoseconds Nanos() const { return std::chrono::nanoseconds(nanos_); }

  friend constexpr auto operator<=>(const TimePoint&, const TimePoint&) = default;

 private:
  static constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
  std::int64_t seconds_ = 0;
  std::int64_t nanos_ = 0;
};

}  // namespace velto::platform::json
