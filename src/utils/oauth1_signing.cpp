/*
 * Turns a request into its Authorization text: the URL is cut to its base, the protocol fields are
 * merged with the caller's fields into a base string, and the digest of that string joins the
 * protocol fields in the header. Two maps are kept apart on the way, one that is signed and one
 * that is sent. The entry point adds only a fresh nonce and timestamp, so fixing those two makes
 * the result repeatable. A failure in OpenSSL or in URL parsing ends in a fatal log line, not an
 * error value.
 */
#include "utils/oauth1_signing.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "platform/log.h"
#include "platform/url/url.h"
#include "utils/percent_encode.h"

namespace velto::utils {
namespace {

using Params = std::map<std::string, std::string>;

// Each started group of three bytes gives four characters, so a 20-byte digest needs 4 * 7 + 1 =
// 29 bytes of buffer and a 32-byte nonce needs 45.
std::string Base64(const unsigned char* data, size_t size) {
  // EVP_EncodeBlock writes a terminating NUL after the text.
  std::vector<unsigned char> buffer(4 * ((size + 2) / 3) + 1);
  const int written = EVP_EncodeBlock(buffer.data(), data, static_cast<int>(size));
  return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(written));
}

// ERR_get_error takes the oldest entry off the calling thread's queue, so this must run on the
// thread that failed.
std::string OpenSslReason() {
  std::array<char, 256> reason{};
  ERR_error_string_n(ERR_get_error(), reason.data(), reason.size());
  return reason.data();
}

// The signature is not among these fields because it is computed from them. An empty token leaves
// its field out altogether instead of signing an empty value.
Params ProtocolParams(std::string_view consumer_key, std::string_view token, std::string_view nonce,
                      std::string_view timestamp) {
  Params params = {
      {"oauth_consumer_key", std::string(consumer_key)},
      {"oauth_nonce", std::string(nonce)},
      {"oauth_signature_method", "HMAC-SHA1"},
      {"oauth_timestamp", std::string(timestamp)},
      {"oauth_version", "1.0"},
  };
  if (!token.empty()) {
    params.emplace("oauth_token", token);
  }
  return params;
}

std::string HeaderValue(const Params& protocol) {
  std::vector<std::string> entries;
  entries.reserve(protocol.size());
  for (const auto& [name, value] : protocol) {
    // Encoding turns a quote into %22 and a comma into %2C, so no value can break the entry
    // syntax.
    entries.push_back(PercentEncode(name) + "=\"" + PercentEncode(value) + "\"");
  }
  std::sort(entries.begin(), entries.end());
  std::string header = "OAuth ";
  for (size_t i = 0; i < entries.size(); ++i) {
    header += (i == 0 ? "" : ", ") + entries[i];
  }
  return header;
}

}  // namespace

std::string GenerateNonce() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    platform::log::Fatal("failed to generate nonce: " + OpenSslReason());
  }
  return Base64(bytes.data(), bytes.size());
}

std::string GenerateTimestamp() {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  return std::to_string(now.time_since_epoch().count());
}

// Names and values are encoded on their own and then again within the joined text: a field a with
// the value "b c" joins as a=b+c and ends up as a%3Db%2Bc.
std::string CreateSignatureBaseString(std::string_view method, std::string_view base_url,
                                      const Params& params) {
  std::string joined;
  for (const auto& [key, value] : params) {  // std::map: ascending byte order of raw keys
    if (!joined.empty()) {
      joined += '&';
    }
    joined += PercentEncode(key) + "=" + PercentEncode(value);
  }
  return std::string(method) + "&" + PercentEncode(base_url) + "&" + PercentEncode(joined);
}

std::string CreateSigningKey(std::string_view consumer_secret, std::string_view token_secret) {
  // An & inside a secret becomes %26, so the joining & is the only one. It stays when the token
  // secret is empty: "s" gives "s&".
  return PercentEncode(consumer_secret) + "&" + PercentEncode(token_secret);
}

std::string SignRequest(std::string_view consumer_secret, std::string_view token_secret,
                        std::string_view base_string) {
  const std::string key = CreateSigningKey(consumer_secret, token_secret);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digest_size = 0;
  if (HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(base_string.data()), base_string.size(),
           digest.data(), &digest_size) == nullptr) {
    // Only a broken crypto library gets here; an unsigned request must not go out.
    platform::log::Fatal("failed to sign request: " + OpenSslReason());
  }
  return Base64(digest.data(), digest_size);
}

std::string CreateOAuth1AuthorizationHeader(std::string_view method, std::string_view request_url,
                                            const Params& params, std::string_view consumer_key,
                                            std::string_view consumer_secret,
                                            std::string_view token, std::string_view token_secret) {
  return detail::CreateOAuth1AuthorizationHeaderWith(method, request_url, params, consumer_key,
                                                     consumer_secret, token, token_secret,
                                                     GenerateNonce(), GenerateTimestamp());
}

namespace detail {

std::optional<std::string> SignatureBaseUrl(std::string_view request_url) {
  auto url = platform::url::Parse(request_url);
  if (!url) {
    return std::nullopt;
  }
  // Since the query is dropped here, its fields are signed only when the caller also passes them
  // as params.
  return url->scheme + "://" + url->host + url->path;
}

std::string CreateOAuth1AuthorizationHeaderWith(
    std::string_view method, std::string_view request_url, const Params& params,
    std::string_view consumer_key, std::string_view consumer_secret, std::string_view token,
    std::string_view token_secret, std::string_view nonce, std::string_view timestamp) {
  const std::optional<std::string> base_url = SignatureBaseUrl(request_url);
  if (!base_url) {
    // Callers sign only URLs they built and parsed; an unsigned request must not go out.
    platform::log::Fatal("failed to sign request: the request URL does not parse");
  }
  Params protocol = ProtocolParams(consumer_key, token, nonce, timestamp);
  Params signed_params = protocol;
  for (const auto& [key, value] : params) {
    signed_params.insert_or_assign(key, value);
  }
  const std::string base_string = CreateSignatureBaseString(method, *base_url, signed_params);
  // Added only once the base string is built, because the signature cannot cover itself.
  protocol.emplace("oauth_signature", SignRequest(consumer_secret, token_secret, base_string));
  return HeaderValue(protocol);
}

}  // namespace detail
}  // namespace velto::utils
