/*
 * Turns date-and-time text into a TimePoint in one left-to-right pass with no backtracking. Both
 * parsers run the same date-and-time reader over a cursor, which stops at the first character that
 * does not fit; the RFC 3339 one then reads a zone and subtracts it. The cursor must be at the end
 * of the text before a point is made, so a half-filled result is never returned.
 */
#include "platform/json/date_time.h"

#include <chrono>
#include <cstdint>

namespace velto::platform::json {
namespace {

// The fields of "YYYY-MM-DDTh:mm:ss[.f]" as read.
struct Fields {
  std::int64_t seconds = 0;  // since the epoch, UTC
  // Stays 0 without a fraction; otherwise 0 to 999999999, counted forward from the seconds even
  // before 1970.
  std::int64_t nanos = 0;
};

// A failed read may leave the position part way through the digits, so callers give up rather than
// try another form.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ == text_.size(); }
  bool Peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
  bool PeekDigit() const { return at_ < text_.size() && IsDigit(text_[at_]); }
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++at_;
    return true;
  }
  // Exactly `n` digits as a number, or -1.
  int Digits(int n) {
    int value = 0;
    for (int i = 0; i < n; ++i) {
      if (!PeekDigit()) return -1;
      value = value * 10 + (text_[at_++] - '0');
    }
    return value;
  }
  // One or two digits as a number, or -1.
  int OneOrTwoDigits() {
    int value = Digits(1);
    if (value >= 0 && PeekDigit()) value = value * 10 + (text_[at_++] - '0');
    return value;
  }
  // A run of digits of which the first nine are the nanoseconds; at least one digit.
  std::int64_t Fraction() {
    if (!PeekDigit()) return -1;
    std::int64_t nanos = 0;
    int count = 0;
    // Digits past the ninth are consumed but dropped, so the value is cut, not rounded.
    for (; PeekDigit(); ++at_, ++count) {
      if (count < 9) nanos = nanos * 10 + (text_[at_] - '0');
    }
    // Scales a short fraction up: ".5" reads 5, and eight more factors of ten give 500000000.
    for (; count < 9; ++count) nanos *= 10;
    return nanos;
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  std::string_view text_;
  std::size_t at_ = 0;
};

bool ReadDateAndTime(Cursor& in, Fields& out) {
  const int year = in.Digits(4);
  if (year < 0 || !in.Take('-')) return false;
  const int month = in.Digits(2);
  if (month < 1 || month > 12 || !in.Take('-')) return false;
  const int day = in.Digits(2);
  // A failed day (-1) becomes 0 so that the unsigned cast cannot wrap; the check below rejects it.
  const std::chrono::year_month_day date{
      std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
      std::chrono::day{static_cast<unsigned>(day < 0 ? 0 : day)}};
  if (day < 1 || !date.ok() || !in.Take('T')) return false;
  const int hour = in.OneOrTwoDigits();
  if (hour < 0 || hour > 23 || !in.Take(':')) return false;
  const int minute = in.Digits(2);
  if (minute < 0 || minute > 59 || !in.Take(':')) return false;
  const int second = in.Digits(2);
  if (second < 0 || second > 59) return false;
  if (in.Take('.') || in.Take(',')) {
    out.nanos = in.Fraction();
    if (out.nanos < 0) return false;
  }
  // Days before 1970 are negative and the time of day is added forward: 1969-12-31T23:59:59 gives
  // -86400 + 86399 = -1.
  const std::int64_t days = std::chrono::sys_days{date}.time_since_epoch().count();
  out.seconds = days * 86400 + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
  return true;
}

// "Z", "+hh:mm" or "-hh:mm" as seconds east of UTC.
bool ReadZone(Cursor& in, std::int64_t& offset) {
  // Leaves `offset` untouched, so the caller must start it at 0.
  if (in.Take('Z')) return true;
  const bool west = in.Peek('-');
  if (!in.Take('+') && !in.Take('-')) return false;
  const int hours = in.Digits(2);
  if (hours < 0 || hours > 23 || !in.Take(':')) return false;
  const int minutes = in.Digits(2);
  if (minutes < 0 || minutes > 59) return false;
  // "-05:30" gives (5 * 60 + 30) * 60 * -1 = -19800.
  offset = (std::int64_t{hours} * 60 + minutes) * 60 * (west ? -1 : 1);
  return true;
}

TimePoint ToTimePoint(const Fields& fields) {
  return TimePoint(std::chrono::sys_seconds(std::chrono::seconds(fields.seconds)),
                   std::chrono::nanoseconds(fields.nanos));
}

}  // namespace

std::optional<TimePoint> ParseZonelessDateTime(std::string_view text) {
  Cursor in(text);
  Fields fields;
  if (!ReadDateAndTime(in, fields) || !in.AtEnd()) return std::nullopt;
  return ToTimePoint(fields);
}

std::optional<TimePoint> ParseRfc3339DateTime(std::string_view text) {
  Cursor in(text);
  Fields fields;
  std::int64_t offset = 0;
  if (!ReadDateAndTime(in, fields) || !ReadZone(in, offset) || !in.AtEnd()) return std::nullopt;
  // Local time minus the offset is UTC: 12:00:00+02:00 becomes 10:00:00, and a western offset
  // moves it later.
  fields.seconds -= offset;
  return ToTimePoint(fields);
}

}  // namespace velto::platform::json
