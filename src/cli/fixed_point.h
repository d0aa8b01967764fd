// Fixed-point numbers of the activity listing ("%.2f" in the C locale, which velto never
// leaves: it calls no setlocale).
#pragma once

#include <string>

namespace velto::cli::text {

// `value` in fixed-point notation with exactly two decimals, correctly rounded
// (exact halves to even).
std::string Fixed2(double value);

}  // namespace velto::cli::text
