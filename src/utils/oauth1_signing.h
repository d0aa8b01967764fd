// OAuth 1.0 request signing with HMAC-SHA1: the value of a signed request's Authorization
// header.
//
// Every text that enters a base string, a signing key or a header entry goes through
// PercentEncode. Parameters are signed in ascending byte order of their raw names. The base
// URL is the request URL's scheme (lower case), "://", host as written (letters and port kept)
// and decoded path; query, fragment and user information are left out. Nothing here keeps
// state; apart from the random source and the clock the results depend only on the arguments,
// and the functions may run on several threads at once.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velto::utils {

// Standard Base64 (with padding) of 32 secure random bytes: 44 characters ending in one "=".
// Ends the process with a fatal line when the random source fails.
std::string GenerateNonce();

// Whole seconds since the Unix epoch, in decimal.
std::string GenerateTimestamp();

// method & enc(base_url) & enc(k1=v1&k2=v2...), each k and v encoded, keys in ascending byte
// order. `method` is used as given.
std::string CreateSignatureBaseString(std::string_view method, std::string_view base_url,
                                      const std::map<std::string, std::string>& params);

// enc(consumer_secret) & enc(token_secret); "&" alone when both are empty.
std::string CreateSigningKey(std::string_view consumer_secret, std::string_view token_secret);

// Base64 of HMAC-SHA1(CreateSigningKey(...), base_string): 28 characters.
std::string SignRequest(std::string_view consumer_secret, std::string_view token_secret,
                        std::string_view base_string);

// "OAuth " and the protocol parameters (consumer key, fresh nonce, signature, method,
// fresh timestamp, the token when not empty, version) as enc(name)="enc(value)" entries,
// sorted and joined by ", ". `params` (query or form fields) are signed but never written
// into the header; one named like a protocol parameter changes only what is signed.
// Ends the process with a fatal line when `request_url` does not parse (callers pass only URLs
// they built), so that no request ever leaves with an empty or unsigned Authorization.
std::string CreateOAuth1AuthorizationHeader(std::string_view method, std::string_view request_url,
                                            const std::map<std::string, std::string>& params,
                                            std::string_view consumer_key,
                                            std::string_view consumer_secret,
                                            std::string_view token, std::string_view token_secret);

namespace detail {

// The base URL of `request_url`, or nullopt when it does not parse.
std::optional<std::string> SignatureBaseUrl(std::string_view request_url);

// CreateOAuth1AuthorizationHeader with the nonce and timestamp given, for tests.
std::string CreateOAuth1AuthorizationHeaderWith(
    std::string_view method, std::string_view request_url,
    const std::map<std::string, std::string>& params, std::string_view consumer_key,
    std::string_view consumer_secret, std::string_view token, std::string_view token_secret,
    std::string_view nonce, std::string_view timestamp);

}  // namespace detail
}  // namespace velto::utils
