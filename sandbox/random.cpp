/*
 * Turns OpenSSL random bytes into raw strings, characters of an alphabet and UUIDs; RandomBytes
 * alone reads the source, so its exception passes through the other functions.
 */
#include "sandbox/random.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace velto::sandbox {

std::string RandomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  if (count > 0 &&
      RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
    throw std::runtime_error("secure random source failed");
  }
  return bytes;
}

std::string RandomFrom(std::string_view alphabet, std::size_t count) {
  // Rejection sampling keeps every character equally likely.
  const std::size_t size = alphabet.size();
  // Bytes from the largest multiple of size upwards are dropped, since a plain remainder would
  // favour the first characters: for 62 characters limit is 248, so 247 gives index 61 and 248 is
  // skipped. The alphabet must not be empty, as size is the divisor.
  const std::size_t limit = 256 - (256 % size);
  std::string out;
  out.reserve(count);
  while (out.size() < count) {
    for (const char byte : RandomBytes(count - out.size() + 8)) {
      const auto value = static_cast<unsigned char>(byte);
      if (value >= limit) continue;
      out.push_back(alphabet[value % size]);
      if (out.size() == count) break;
    }
  }
  return out;
}

std::string RandomAlnum(std::size_t count) {
  return RandomFrom("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", count);
}

std::string RandomUuid() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string bytes = RandomBytes(16);
  // Sets the version digit to 4 and, on the next line, the top two bits of byte 8 to 10, which
  // makes that digit 8, 9, a or b.
  bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    const auto value = static_cast<unsigned char>(bytes[i]);
    out.push_back(kHex[value >> 4]);
    out.push_back(kHex[value & 0x0F]);
  }
  return out;
}

}  // namespace velto::sandbox
