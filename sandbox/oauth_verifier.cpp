/*
 * Recomputes the HMAC-SHA1 signature of an OAuth 1.0 request and compares it with the one in the
 * Authorization header. VerifyOAuth1 parses the header into decoded pairs, checks the protocol
 * parameters and the token, collects the signed parameters, builds the base string and signs it
 * with both secrets; the first failure ends the work with its message. The order matters, since
 * later lookups are dereferenced without a test once CheckProtocol has found the parameters
 * present. No state is kept here, so refusing a repeated nonce is up to the caller, who gets it in
 * the result.
 */
#include "sandbox/oauth_verifier.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace velto::sandbox {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

// A raw header value may hold only what PercentEncode writes.
bool IsEncodedText(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return IsNameChar(c) || c == '~' || c == '%' || c == '+'; });
}

bool StartsWithScheme(std::string_view& text) {
  static constexpr std::string_view kScheme = "oauth";
  // The text must be longer than the scheme for the blank after it to be read; "OAuthx" is no
  // match. On a mismatch the text is left as it was.
  if (text.size() <= kScheme.size() || !IsBlank(text[kScheme.size()])) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    // Setting bit 0x20 lowers ASCII capitals: 'O', 0x4F, becomes 0x6F, 'o'. The scheme thus
    // matches in either case.
    if ((text[i] | 0x20) != kScheme[i]) return false;
  }
  text.remove_prefix(kScheme.size());
  return true;
}

// One `name="value"` at the front of `text`, consumed.
std::expected<std::pair<std::string, std::string>, std::string> NextParam(std::string_view& text) {
  // From `oauth_version="1.0", x` this takes the name and the value 1.0 and leaves `, x` for the
  // caller.
  std::size_t name_end = 0;
  while (name_end < text.size() && IsNameChar(text[name_end])) ++name_end;
  const std::string name(text.substr(0, name_end));
  text.remove_prefix(name_end);
  if (name.empty() || !text.starts_with("=\"")) {
    return std::unexpected("malformed Authorization header");
  }
  text.remove_prefix(2);
  const std::size_t quote = text.find('"');
  if (quote == std::string_view::npos) return std::unexpected("malformed Authorization header");
  const std::string_view raw = text.substr(0, quote);
  text.remove_prefix(quote + 1);
  auto value = PercentDecode(raw, true);
  // The raw text is tested as well as the decoding, since a bare slash could decode without
  // complaint. An empty value passes here; CheckProtocol refuses it for the parameters it
  // requires.
  if (!IsEncodedText(raw) || !value) return std::unexpected(name + " is not percent-encoded");
  return std::pair{name, std::move(*value)};
}

// Returns the first match as a pointer into the pairs, valid until they change. In a parsed header
// it is the only match, as ParseOAuthHeader refuses duplicates.
const std::string* Find(const Pairs& pairs, std::string_view name) {
  for (const auto& [key, value] : pairs) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::expected<void, std::string> CheckTimestamp(const std::string& text,
                                                std::chrono::system_clock::time_point now) {
  std::int64_t seconds = 0;
  // from_chars stops at the first character that is not a digit, so "12x" is caught by comparing
  // the end. It also accepts a minus sign, hence the test for negative values.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || seconds < 0) {
    return std::unexpected("bad oauth_timestamp");
  }
  const auto stamp = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
  // Both bounds are inclusive: a stamp exactly the tolerance away still passes.
  if (stamp < now - kTimestampTolerance || stamp > now + kTimestampTolerance) {
    return std::unexpected("oauth_timestamp out of range");
  }
  return {};
}

// The protocol parameters every request must carry, in a fixed order of checking.
std::expected<void, std::string> CheckProtocol(const Pairs& oauth, const OAuthPolicy& policy) {
  // This loop is what lets the code below and VerifyOAuth1 dereference Find for these six names.
  for (const char* name : {"oauth_consumer_key", "oauth_nonce", "oauth_signature",
                           "oauth_signature_method", "oauth_timestamp", "oauth_version"}) {
    const std::string* value = Find(oauth, name);
    if (value == nullptr || value->empty()) return std::unexpected(std::string("missing ") + name);
  }
  if (*Find(oauth, "oauth_consumer_key") != policy.consumer_key) {
    return std::unexpected("unknown oauth_consumer_key");
  }
  if (*Find(oauth, "oauth_signature_method") != "HMAC-SHA1") {
    return std::unexpected("unsupported oauth_signature_method");
  }
  if (*Find(oauth, "oauth_version") != "1.0") return std::unexpected("bad oauth_version");
  return CheckTimestamp(*Find(oauth, "oauth_timestamp"), policy.now);
}

// The token secret for the signing key, after the token checks of `policy`.
std::expected<std::string, std::string> TokenSecret(const Pairs& oauth, const OAuthPolicy& policy) {
  const std::string* token = Find(oauth, "oauth_token");
  // Without a token in the policy even an empty oauth_token is refused, and the secret is empty.
  if (!policy.with_token) {
    if (token != nullptr) return std::unexpected("unexpected oauth_token");
    return std::string();
  }
  if (token == nullptr || token->empty()) return std::unexpected("missing oauth_token");
  // A policy with no lookup function treats every token as unknown.
  auto secret = policy.token_secret ? policy.token_secret(*token) : std::nullopt;
  if (!secret) return std::unexpected("unknown oauth_token");
  return std::move(*secret);
}

// The signed parameters: protocol ones but the signature, the query's and the form's.
std::expected<Pairs, std::string> SignedParams(const Pairs& oauth, std::string_view query,
                                               const Pairs* form) {
  Pairs params;
  for (const auto& pair : oauth) {
    // The signature cannot cover itself, and OAuth 1.0 leaves realm out of the signed parameters.
    if (pair.first != "oauth_signature" && pair.first != "realm") params.push_back(pair);
  }
  auto query_params = DecodeForm(query);
  if (!query_params) return std::unexpected("malformed query");
  params.insert(params.end(), query_params->begin(), query_params->end());
  if (form != nullptr) params.insert(params.end(), form->begin(), form->end());
  return params;
}

}  // namespace

std::expected<Pairs, std::string> ParseOAuthHeader(std::string_view value) {
  if (!StartsWithScheme(value)) return std::unexpected("Authorization is not OAuth");
  Pairs params;
  SkipBlanks(value);
  while (true) {
    // A parameter must follow each comma, so a trailing comma or an empty list fails in NextParam
    // on the empty name.
    auto param = NextParam(value);
    if (!param) return std::unexpected(param.error());
    if (Find(params, param->first) != nullptr) {
      return std::unexpected("duplicate " + param->first);
    }
    if (param->first != "realm" && !param->first.starts_with("oauth_")) {
      return std::unexpected("unexpected parameter " + param->first);
    }
    params.push_back(std::move(*param));
    SkipBlanks(value);
    if (value.empty()) return params;
    if (value.front() != ',') return std::unexpected("malformed Authorization header");
    value.remove_prefix(1);
    SkipBlanks(value);
  }
}

std::string SignatureBaseString(std::string_view method, std::string_view base_url, Pairs params) {
  // Sorted by key, then by value, so the order of arrival does not matter: b=2 and a=1 give
  // a=1&b=2.
  std::sort(params.begin(), params.end());
  std::string joined;
  for (const auto& [key, value] : params) {
    if (!joined.empty()) joined.push_back('&');
    joined += PercentEncode(key) + "=" + PercentEncode(value);
  }
  // The joined list is encoded a second time as a whole: a slash in a value is %2F in the list and
  // %252F in the result.
  return std::string(method) + "&" + PercentEncode(base_url) + "&" + PercentEncode(joined);
}

std::string HmacSha1Base64(std::string_view key, std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // The buffer fits any digest; SHA-1 sets length to 20, which makes 28 characters in Base64.
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
  return Base64(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::expected<OAuthIdentity, std::string> VerifyOAuth1(const OAuthRequest& request,
                                                       const OAuthPolicy& policy) {
  if (request.authorization == nullptr) return std::unexpected("missing Authorization header");
  auto oauth = ParseOAuthHeader(*request.authorization);
  if (!oauth) return std::unexpected(oauth.error());
  if (auto checked = CheckProtocol(*oauth, policy); !checked) {
    return std::unexpected(checked.error());
  }
  auto token_secret = TokenSecret(*oauth, policy);
  if (!token_secret) return std::unexpected(token_secret.error());

  const Target target = SplitTarget(request.target);
  const auto path = PercentDecode(target.path, false);
  if (!path) return std::unexpected("malformed path");
  auto params = SignedParams(*oauth, target.query, request.form);
  if (!params) return std::unexpected(params.error());
  // The query stays out of the URL because its parameters are already signed as pairs.
  const std::string base_url = "https://" + std::string(request.host) + *path;
  const std::string base = SignatureBaseString(request.method, base_url, std::move(*params));
  // The ampersand stays even when the token secret is empty. Encoding both parts keeps an
  // ampersand inside a secret from looking like the separator.
  const std::string key =
      PercentEncode(policy.consumer_secret) + "&" + PercentEncode(*token_secret);
  const std::string expected = HmacSha1Base64(key, base);
  const std::string& given = *Find(*oauth, "oauth_signature");
  // CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes must be found equal
  // first. Its running time does not depend on where the contents differ.
  if (given.size() != expected.size() ||
      CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0) {
    return std::unexpected("signature mismatch");
  }
  const std::string* token = Find(*oauth, "oauth_token");
  return OAuthIdentity{*Find(*oauth, "oauth_nonce"), token ? *token : std::string()};
}

}  // namespace velto::sandbox
