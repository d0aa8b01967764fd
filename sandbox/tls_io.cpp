/*
 * Moves bytes over a TLS connection, treating any SSL result of zero or less as the end.
 */
#include "sandbox/tls_io.h"

#include <algorithm>
#include <cstddef>

namespace velto::sandbox {

bool ReadSome(SSL* ssl, std::string& buffer) {
  char chunk[16 * 1024];
  const int count = SSL_read(ssl, chunk, sizeof chunk);
  if (count <= 0) return false;
  buffer.append(chunk, static_cast<std::size_t>(count));
  return true;
}

bool WriteAll(SSL* ssl, std::string_view data) {
  while (!data.empty()) {
    // SSL_write takes an int length, so a call offers at most 1 MiB: 2.5 MiB needs at least three.
    const int count =
        SSL_write(ssl, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
    if (count <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace velto::sandbox
