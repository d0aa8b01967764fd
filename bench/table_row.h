// One row of the benchmark table: a figure, what was measured, its target and whether the
// target was met. Every benchmark program prints its rows in this one form (a Markdown table
// row), so that scripts/bench can put them under a single header.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace velto::bench {

struct Row {
  std::string target_group;  // the number of the performance target, "1" to "4"
  std::string figure;
  std::string measured;
  std::string target;       // "-" for a figure shown only as a reference for another
  std::optional<bool> met;  // empty for a reference figure
};

// "| group | figure | measured | target | yes/NO/ |" and a line feed.
void PrintRow(std::ostream& out, const Row& row);

// `value` with `decimals` digits after the point.
std::string Fixed(double value, int decimals);

}  // namespace velto::bench
