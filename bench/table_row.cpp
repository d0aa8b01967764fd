/*
 * Turns benchmark figures and their verdicts into text for a Markdown table.
 */
#include "bench/table_row.h"

#include <cstdio>

namespace velto::bench {

void PrintRow(std::ostream& out, const Row& row) {
  // An empty met leaves the cell blank; false gives NO.
  const char* verdict = !row.met ? "" : *row.met ? "yes" : "NO";
  out << "| " << row.target_group << " | " << row.figure << " | " << row.measured << " | "
      << row.target << " | " << verdict << " |\n";
}

std::string Fixed(double value, int decimals) {
  // Fixed(2.25, 1) needs four bytes, the terminator included.
  char text[64];
  (void)std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace velto::bench
