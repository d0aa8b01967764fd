// Summaries of repeated measurements.
#pragma once

#include <vector>

namespace velto::bench {

// The median: the middle value, or the mean of the two middle values; 0 for no values.
double Median(std::vector<double> values);

}  // namespace velto::bench
