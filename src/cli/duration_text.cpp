#include "cli/duration_text.h"

#include <charconv>
#include <iterator>

namespace velto::cli::text {

std::string DurationText(std::int64_t seconds) {
  // The magnitude is taken unsigned so that the most negative count has one too.
  std::uint64_t s = static_cast<std::uint64_t>(seconds);
  if (seconds < 0) s = ~s + 1;
  const std::uint64_t hours = s / 3600;
  const std::uint64_t minutes = s / 60 % 60;
  // A sign, at most 16 digits of hours and two units of two digits each, with their letters;
  // each count leaves room for its letter.
  char buffer[32];
  char* at = buffer;
  if (seconds < 0) *at++ = '-';
  const auto put = [&at, &buffer](std::uint64_t count, char unit) {
    at = std::to_chars(at, std::end(buffer) - 1, count).ptr;
    *at++ = unit;
  };
  if (hours > 0) put(hours, 'h');
  if (hours > 0 || minutes > 0) put(minutes, 'm');
  put(s % 60, 's');
  return std::string(buffer, at);
}

}  // namespace velto::cli::text
