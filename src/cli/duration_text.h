// The duration text of the activity listing.
#pragma once

#include <cstdint>
#include <string>

namespace velto::cli::text {

// Whole seconds as duration text: "0s", "45s", "12m3s", "1h0m0s", "25h0m0s"; a negative count
// is written with a leading "-".
std::string DurationText(std::int64_t seconds);

}  // namespace velto::cli::text
