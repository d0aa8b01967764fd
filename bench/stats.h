// Summaries of repeated measurements.
#pragma once

#include <cstddef>
#include <vector>

namespace velto::bench {

// The median: the middle value, or the mean of the two middle values; 0 for no values.
double Median(std::vector<double> values);

// The ratio of paired measurements (a[i] beside b[i], taken one after the other): the median of
// the pair ratios a[i] / b[i], and the interval that holds that median with 95 % confidence,
// from the order statistics of the ratios (no assumption about their distribution). The
// interval narrows as the square root of the number of pairs.
struct PairedRatio {
  double median = 0;
  double low = 0;
  double high = 0;
  std::size_t pairs = 0;
};

// Pairs up to the shorter of the two; all zero for no pairs.
PairedRatio RatioOfPairs(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace velto::bench
