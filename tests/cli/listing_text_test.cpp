// The text forms of the activity listing: durations and distances.
#include "cli/duration_text.h"
#include "cli/fixed_point.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace velto::cli::text {
namespace {

TEST(DurationTextTest, WritesHoursMinutesAndSecondsWithoutGrouping) {
  const struct {
    std::int64_t seconds;
    const char* want;
  } cases[] = {
      {0, "0s"},          {45, "45s"},
      {59, "59s"},        {60, "1m0s"},
      {723, "12m3s"},     {3599, "59m59s"},
      {3600, "1h0m0s"},   {3723, "1h2m3s"},
      {90000, "25h0m0s"}, {-45, "-45s"},
      {-3723, "-1h2m3s"}, {std::numeric_limits<std::int64_t>::min(), "-2562047788015215h30m8s"},
  };
  for (const auto& c : cases) EXPECT_EQ(DurationText(c.seconds), c.want) << c.seconds;
}

TEST(Fixed2Test, RoundsTheExactBinaryValue) {
  const struct {
    double value;
    const char* want;
  } cases[] = {
      {0.125, "0.12"},                     // exact half: to even
      {0.375, "0.38"},                     // exact half: to even
      {0.004, "0.00"},   {0.005, "0.01"},  // stored a little above the half
      {1.005, "1.00"},                     // stored a little below the half
      {12.345, "12.35"}, {0.0, "0.00"},       {-0.004, "-0.00"},
      {-1.5, "-1.50"},   {1234.5, "1234.50"}, {1e21, "1000000000000000000000.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fixed2(c.value), c.want) << c.value;
}

}  // namespace
}  // namespace velto::cli::text
