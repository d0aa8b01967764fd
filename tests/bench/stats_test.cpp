// The summaries the benchmark table gives its ratio targets by: a ratio of pairs is taken pair
// by pair, and its 95 % interval sits at the ranks the binomial distribution of the median gives.
#include "bench/stats.h"

#include <gtest/gtest.h>

#include <vector>

namespace velto::bench {
namespace {

// a[i] = i + 1 beside b[i] = 1: the pair ratios are 1 to n.
PairedRatio RatiosOneTo(int n) {
  std::vector<double> a, b;
  for (int i = n; i >= 1; --i) {  // out of order: the ratios are sorted, not the inputs
    a.push_back(i);
    b.push_back(1);
  }
  return RatioOfPairs(a, b);
}

TEST(RatioOfPairsTest, TheIntervalSitsAtTheRanksOfTheMediansDistribution) {
  // The ranks of the published tables of the median's 95 % interval (15, 30 and 100 pairs),
  // and of their normal approximation for 300.
  const struct {
    int n;
    double median, low, high;
  } cases[] = {
      {15, 8, 4, 12}, {30, 15.5, 10, 21}, {100, 50.5, 40, 61}, {300, 150.5, 133, 168}, {1, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    const PairedRatio ratio = RatiosOneTo(c.n);
    EXPECT_EQ(ratio.pairs, static_cast<std::size_t>(c.n));
    EXPECT_DOUBLE_EQ(ratio.median, c.median);
    EXPECT_DOUBLE_EQ(ratio.low, c.low);
    EXPECT_DOUBLE_EQ(ratio.high, c.high);
  }
}

TEST(RatioOfPairsTest, EachValueIsDividedByItsOwnPartner) {
  // Medians alone would give 3 / 2.5 = 1.2; the pairs are 2 and 1.
  const PairedRatio ratio = RatioOfPairs({2, 4}, {1, 4});
  EXPECT_DOUBLE_EQ(ratio.median, 1.5);
  // A value without a partner is left out.
  EXPECT_EQ(RatioOfPairs({1, 2, 3}, {1, 1}).pairs, 2u);
  EXPECT_EQ(RatioOfPairs({}, {}).pairs, 0u);
}

}  // namespace
}  // namespace velto::bench
