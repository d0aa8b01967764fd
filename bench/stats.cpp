#include "bench/stats.h"

#include <algorithm>
#include <cmath>

namespace velto::bench {

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return values[middle];
  return (values[middle - 1] + values[middle]) / 2;
}

PairedRatio RatioOfPairs(const std::vector<double>& a, const std::vector<double>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n == 0) return {};
  std::vector<double> ratios;
  ratios.reserve(n);
  for (std::size_t i = 0; i < n; ++i) ratios.push_back(a[i] / b[i]);
  std::sort(ratios.begin(), ratios.end());
  // The number of ratios below the median is binomial(n, 1/2): its 2.5 % and 97.5 % points,
  // by the normal approximation, are the ranks (from 1) the median lies between.
  const double half_width = 1.96 * std::sqrt(static_cast<double>(n)) / 2;
  const double centre = static_cast<double>(n) / 2;
  const auto at_rank = [&ratios, n](double rank) {
    const double index = std::clamp(std::round(rank) - 1, 0.0, static_cast<double>(n - 1));
    return ratios[static_cast<std::size_t>(index)];
  };
  return {Median(ratios), at_rank(centre - half_width), at_rank(centre + 1 + half_width), n};
}

}  // namespace velto::bench
