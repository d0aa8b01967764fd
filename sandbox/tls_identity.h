// The sandbox's TLS identity: a certificate authority made at start and a server certificate it
// signed for localhost, sso.localhost, connectapi.localhost and 127.0.0.1, or for one other
// name only.
//
// Both keys are EC P-256 and live only in memory; only the CA certificate is meant to leave the
// process (as PEM, for clients to trust). Creation throws std::runtime_error when OpenSSL fails.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <string_view>

namespace velto::sandbox {

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

struct TlsIdentity {
  X509Ptr ca_certificate;
  PkeyPtr ca_key;
  X509Ptr certificate;  // the server's, signed by the CA
  PkeyPtr key;          // the server's
  std::string ca_pem;   // the CA certificate in PEM form
};

// `only_name` empty: the four usual names; else a certificate for that DNS name alone. The CA is
// named `ca_name` (OpenSSL finds an issuer by its name first, so two CAs trusted at once need
// names of their own).
TlsIdentity CreateTlsIdentity(std::string_view only_name = {},
                              std::string_view ca_name = "velto-sandbox CA");

}  // namespace velto::sandbox
