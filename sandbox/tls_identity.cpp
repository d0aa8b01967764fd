/*
 * Makes a short-lived certificate authority and a server certificate signed by it, both in memory.
 * CreateTlsIdentity builds the CA first, because the server certificate takes its issuer name,
 * authority key identifier and signature from it. Each certificate is filled in completely before
 * it is signed, since the signature covers the contents. OpenSSL results go through Check, which
 * turns a failure into an exception, while the smart pointers release what was already made.
 */
#include "sandbox/tls_identity.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace velto::sandbox {
namespace {

constexpr long kValidBefore = 60L * 60;           // an hour of slack for skewed clocks
constexpr long kValidAfter = 30L * 24 * 60 * 60;  // long enough for any demo

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("sandbox certificate: ") + what + " failed");
}

PkeyPtr NewKey() {
  PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

void SetSerial(X509* certificate) {
  std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(BN_new(), BN_free);
  Check(serial && BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1, "serial");
  Check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)) != nullptr, "serial");
}

// The name belongs to the certificate and is edited in place. A length of -1 makes OpenSSL measure
// the string, and the next -1 appends the entry, so O comes before CN.
void SetName(X509* certificate, const char* common_name) {
  X509_NAME* name = X509_get_subject_name(certificate);
  const auto* organisation = reinterpret_cast<const unsigned char*>("velto-sandbox");
  const auto* cn = reinterpret_cast<const unsigned char*>(common_name);
  Check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, organisation, -1, -1, 0) == 1, "name");
  Check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, cn, -1, -1, 0) == 1, "name");
}

// A certificate for `key` named `common_name`, not yet signed and without extensions.
X509Ptr NewCertificate(EVP_PKEY* key, const char* common_name) {
  X509Ptr certificate(X509_new());
  Check(certificate != nullptr, "allocation");
  Check(X509_set_version(certificate.get(), X509_VERSION_3) == 1, "version");
  SetSerial(certificate.get());
  // Both dates are offsets from now: a certificate made at 12:00 is valid from 11:00 that day
  // until 12:00 thirty days later.
  Check(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -kValidBefore) != nullptr, "dates");
  Check(X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValidAfter) != nullptr, "dates");
  Check(X509_set_pubkey(certificate.get(), key) == 1, "public key");
  SetName(certificate.get(), common_name);
  return certificate;
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  // The context lets values such as "hash" and "keyid:always" be computed from the subject's and
  // issuer's keys, so the public key must be set before this is called.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  Check(extension != nullptr, "extension");
  const int added = X509_add_ext(certificate, extension, -1);
  // X509_add_ext stores a copy, so this one is freed in either case, and before Check can throw.
  X509_EXTENSION_free(extension);
  Check(added == 1, "extension");
}

std::string ToPem(X509* certificate) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  Check(bio && PEM_write_bio_X509(bio.get(), certificate) == 1, "PEM encoding");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // The data still belongs to the BIO, so it is copied out before the BIO is freed on return.
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

TlsIdentity CreateTlsIdentity(std::string_view only_name, std::string_view ca_name) {
  TlsIdentity identity;
  identity.ca_key = NewKey();
  identity.ca_certificate = NewCertificate(identity.ca_key.get(), std::string(ca_name).c_str());
  X509* ca = identity.ca_certificate.get();
  // The CA is its own issuer, which makes it self-signed. Below, pathlen:0 lets it sign server
  // certificates but no further CA.
  Check(X509_set_issuer_name(ca, X509_get_subject_name(ca)) == 1, "issuer");
  AddExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
  AddExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExtension(ca, ca, NID_subject_key_identifier, "hash");
  Check(X509_sign(ca, identity.ca_key.get(), EVP_sha256()) > 0, "CA signature");

  identity.key = NewKey();
  const std::string name = only_name.empty() ? "localhost" : std::string(only_name);
  identity.certificate = NewCertificate(identity.key.get(), name.c_str());
  X509* server = identity.certificate.get();
  Check(X509_set_issuer_name(server, X509_get_subject_name(ca)) == 1, "issuer");
  AddExtension(server, ca, NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(server, ca, NID_key_usage, "critical,digitalSignature");
  AddExtension(server, ca, NID_ext_key_usage, "serverAuth");
  AddExtension(server, ca, NID_subject_key_identifier, "hash");
  // Copies the CA's subject key identifier, so the CA must already have that extension; "always"
  // makes a missing one an error.
  AddExtension(server, ca, NID_authority_key_identifier, "keyid:always");
  // Clients match the host against these names, so the default list needs each host served, and
  // the address as an IP entry.
  const std::string names =
      only_name.empty() ? "DNS:localhost,DNS:sso.localhost,DNS:connectapi.localhost,IP:127.0.0.1"
                        : "DNS:" + name;
  AddExtension(server, ca, NID_subject_alt_name, names.c_str());
  Check(X509_sign(server, identity.ca_key.get(), EVP_sha256()) > 0, "server signature");

  identity.ca_pem = ToPem(ca);
  return identity;
}

}  // namespace velto::sandbox
