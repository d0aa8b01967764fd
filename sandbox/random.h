// Unpredictable texts for what the sandbox issues: CSRF tokens, tickets, OAuth tokens, cookies.
//
// Every value comes from OpenSSL's secure random source; a failure of that source throws
// std::runtime_error (the server answers the request with status 500).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velto::sandbox {

// `count` random bytes.
std::string RandomBytes(std::size_t count);

// `count` characters drawn uniformly from `alphabet` (at most 256 characters).
std::string RandomFrom(std::string_view alphabet, std::size_t count);

// Letters and digits.
std::string RandomAlnum(std::size_t count);

// A version-4 UUID in its canonical lower-case form.
std::string RandomUuid();

}  // namespace velto::sandbox
