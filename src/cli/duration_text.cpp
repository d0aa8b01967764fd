#include "cli/duration_text.h"

namespace velto::cli::text {

std::string DurationText(std::int64_t seconds) {
  std::string sign;
  // The magnitude is taken unsigned so that the most negative count has one too.
  std::uint64_t s = static_cast<std::uint64_t>(seconds);
  if (seconds < 0) {
    sign = "-";
    s = ~s + 1;
  }
  const std::uint64_t hours = s / 3600;
  const std::uint64_t minutes = s / 60 % 60;
  const std::uint64_t secs = s % 60;
  if (hours > 0) {
    return sign + std::to_string(hours) + "h" + std::to_string(minutes) + "m" +
           std::to_string(secs) + "s";
  }
  if (minutes > 0) return sign + std::to_string(minutes) + "m" + std::to_string(secs) + "s";
  return sign + std::to_string(secs) + "s";
}

}  // namespace velto::cli::text
