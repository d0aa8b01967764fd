#include "cli/fixed_point.h"

#include <charconv>
#include <iterator>

namespace velto::cli::text {

std::string Fixed2(double value) {
  // to_chars rounds the exact binary value like printf in the C locale, whatever the
  // process locale is. 400 characters hold the largest double with two decimals.
  char buffer[400];
  const auto result =
      std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed, 2);
  return std::string(buffer, result.ptr);
}

}  // namespace velto::cli::text
