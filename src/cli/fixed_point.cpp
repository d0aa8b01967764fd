#include "cli/fixed_point.h"

#include <cstdio>

namespace velto::cli::text {

std::string Fixed2(double value) {
  // printf rounds the exact binary value, ties to even, as std::to_chars does; but the code
  // and tables of to_chars are C++ runtime pages a session run would map for this alone (128 KiB
  // resident), where printf's are resident in most processes already. 400 characters hold the
  // largest double with two decimals.
  char buffer[400];
  const int length = std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace velto::cli::text
