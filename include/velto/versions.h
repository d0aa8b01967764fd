// The versions of the libraries libvelto runs on, as this process loaded them (not as it was
// built against), for a bug report.
#pragma once

#include <string>

namespace velto {

// "libcurl/7.88.1 OpenSSL/3.0.15 nghttp2/1.52.0": libcurl's version, its TLS library's and
// its HTTP/2 library's, each left out when libcurl names none.
[[nodiscard]] std::string LibraryVersions();

}  // namespace velto
