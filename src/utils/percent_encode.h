// PercentEncode is the form escaping (application/x-www-form-urlencoded), space as "+": the
// one percent-encoding of OAuth 1.0 signing and of form bodies, as the service's signatures
// are computed.
//
// Letters, digits and "-._~" stay, a space becomes "+", every other byte (each byte of a
// multi-byte character too) becomes "%XX" with upper-case hex digits. This is not RFC 3986
// escaping, which writes a space as "%20".
#pragma once

#include <string>
#include <string_view>

namespace velto::utils {

std::string PercentEncode(std::string_view s);

}  // namespace velto::utils
