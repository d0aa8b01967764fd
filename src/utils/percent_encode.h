// The one percent-encoding of OAuth 1.0 signing and of form bodies.
//
// Letters, digits and "-._~" stay, a space becomes "+", every other byte (each byte of a
// multi-byte character too) becomes "%XX" with upper-case hex digits.
#pragma once

#include <string>
#include <string_view>

namespace velto::utils {

std::string PercentEncode(std::string_view s);

}  // namespace velto::utils
