// Verification of an OAuth 1.0 HMAC-SHA1 signed request, as the service does it: from the
// request exactly as it arrived.
//
// The Authorization header is parsed here (`OAuth k="v", ...`, values percent-decoded with "+"
// as a space), the protocol parameters are checked, and the signature base string is rebuilt:
// method & enc(base URL) & enc(parameter string), where the base URL is "https://", the Host
// header as received and the decoded path, and the parameters are the oauth_* entries except
// the signature, the decoded query parameters and the decoded form fields, sorted by key (then
// value), each enc(k)=enc(v), joined by "&". The key is enc(consumer secret)&enc(token secret).
// The result names the first check that failed, in words a test can assert on.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/encoding.h"

namespace velto::sandbox {

inline constexpr std::chrono::seconds kTimestampTolerance{300};

struct OAuthRequest {
  std::string_view method;
  std::string_view host;                       // the Host header as received
  std::string_view target;                     // the request target as sent
  const Pairs* form = nullptr;                 // decoded form fields of a form POST, signed too
  const std::string* authorization = nullptr;  // the Authorization header, if any
};

struct OAuthPolicy {
  std::string_view consumer_key;
  std::string_view consumer_secret;
  bool with_token = false;  // oauth_token required (true) or forbidden (false)
  // The secret of an issued token; empty for a token it does not know.
  std::function<std::optional<std::string>(const std::string& token)> token_secret;
  std::chrono::system_clock::time_point now;
};

// What the caller still has to check against its own records.
struct OAuthIdentity {
  std::string nonce;
  std::string token;  // empty without a token
};

std::expected<OAuthIdentity, std::string> VerifyOAuth1(const OAuthRequest& request,
                                                       const OAuthPolicy& policy);

// The Authorization header's parameters, decoded, in the order sent.
std::expected<Pairs, std::string> ParseOAuthHeader(std::string_view value);

// method & enc(base_url) & enc(parameter string) of `params` (sorted here).
std::string SignatureBaseString(std::string_view method, std::string_view base_url, Pairs params);

// Base64 of HMAC-SHA1(key, text).
std::string HmacSha1Base64(std::string_view key, std::string_view text);

}  // namespace velto::sandbox
