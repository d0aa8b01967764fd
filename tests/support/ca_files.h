// The certificate files that tests and benchmarks of the system's store work with: where
// libcurl looks for the machine's CAs, and the name a CA takes in a hashed folder.
#pragma once

#include <string>

namespace velto::test_support {

// libcurl's default bundle file and folder, as a fresh handle reports them (empty: none).
struct DefaultCaStore {
  std::string file;
  std::string dir;
};
DefaultCaStore CurlDefaultCaStore();

// "<subject hash>.0", the name OpenSSL looks the certificate of the PEM file `pem_file` up by
// in a folder; empty when the file holds no certificate.
std::string HashedCertName(const std::string& pem_file);

}  // namespace velto::test_support
