#include "trace/redaction.h"

#include <algorithm>
#include <array>

#include "platform/ascii_case.h"
#include "platform/http/proxy_credentials.h"
#include "platform/strings.h"
#include "platform/url/form.h"
#include "platform/url/url.h"

namespace velto::trace {
namespace {

using platform::EqualIgnoringAsciiCase;

// The form-encoded name of a pair, decoded, for comparing with a field name.
std::string DecodedName(std::string_view name) {
  const auto decoded = platform::url::DecodeForm(std::string(name) + "=");
  return decoded.values.empty() ? std::string(name) : decoded.values.front().first;
}

// Splits `text` at `separator`, hands each piece to `each` and joins what it returns.
template <typename Each>
std::string MapPieces(std::string_view text, char separator, Each each) {
  std::string out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = text.find(separator, at);
    out += each(text.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) return out;
    out += separator;
    at = end + 1;
  }
}

}  // namespace

bool IsSecretField(std::string_view name) {
  static constexpr std::array<std::string_view, 14> kFields = {
      "username",        "password",           "_csrf",         "ticket",
      "oauth_token",     "oauth_token_secret", "mfa_token",     "oauth_signature",
      "oauth_verifier",  "access_token",       "refresh_token", "consumer_key",
      "consumer_secret", "oauth_consumer_key"};
  return std::any_of(kFields.begin(), kFields.end(), [name](std::string_view field) {
    return EqualIgnoringAsciiCase(field, name);
  });
}

std::string RedactPairs(std::string_view pairs) {
  return MapPieces(pairs, '&', [](std::string_view pair) {
    const std::size_t equals = pair.find('=');
    const std::string_view name = pair.substr(0, equals);
    if (equals != std::string_view::npos && IsSecretField(DecodedName(name))) {
      return std::string(name) + "=" + std::string(kHidden);
    }
    return std::string(pair);
  });
}

std::string HideAllValues(std::string_view pairs) {
  return MapPieces(pairs, '&', [](std::string_view pair) {
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return std::string(pair);
    return std::string(pair.substr(0, equals)) + "=" + std::string(kHidden);
  });
}

std::string RedactURL(std::string_view url) {
  const auto parsed = platform::url::WithParsedUserInfoHidden(url);
  std::string shown = parsed ? *parsed : platform::http::WithUserInfoHidden(url);
  const std::string_view rest = shown;
  const std::size_t fragment = rest.find('#');
  const std::string_view before_fragment = rest.substr(0, fragment);
  const std::size_t query = before_fragment.find('?');
  if (query == std::string_view::npos) return shown;
  std::string out(before_fragment.substr(0, query + 1));
  out += RedactPairs(before_fragment.substr(query + 1));
  if (fragment != std::string_view::npos) out += rest.substr(fragment);
  return out;
}

bool IsAuthorizationHeader(std::string_view name) {
  return EqualIgnoringAsciiCase(name, "Authorization") ||
         EqualIgnoringAsciiCase(name, "Proxy-Authorization");
}

std::string RedactHeader(std::string_view name, std::string_view value) {
  if (IsAuthorizationHeader(name)) {
    const std::size_t blank = value.find(' ');
    if (blank == std::string_view::npos) return std::string(kHidden);
    return std::string(value.substr(0, blank)) + " " + std::string(kHidden);
  }
  if (EqualIgnoringAsciiCase(name, "Cookie")) {
    return MapPieces(value, ';', [](std::string_view cookie) {
      const std::size_t equals = cookie.find('=');
      if (equals == std::string_view::npos) return std::string(kHidden);
      return std::string(cookie.substr(0, equals)) + "=" + std::string(kHidden);
    });
  }
  if (EqualIgnoringAsciiCase(name, "Set-Cookie")) {
    const std::size_t end = value.find(';');
    const std::string_view pair = value.substr(0, end);
    const std::size_t equals = pair.find('=');
    std::string out = equals == std::string_view::npos
                          ? std::string(kHidden)
                          : std::string(pair.substr(0, equals)) + "=" + std::string(kHidden);
    if (end != std::string_view::npos) out += value.substr(end);
    return out;
  }
  if (EqualIgnoringAsciiCase(name, "Location") || EqualIgnoringAsciiCase(name, "Referer"))
    return RedactURL(value);
  return std::string(value);
}

std::vector<std::string> CookieValues(std::string_view name, std::string_view value) {
  std::vector<std::string> values;
  const bool set = EqualIgnoringAsciiCase(name, "Set-Cookie");
  if (!set && !EqualIgnoringAsciiCase(name, "Cookie")) return values;
  if (set) value = value.substr(0, value.find(';'));
  MapPieces(value, ';', [&values](std::string_view cookie) {
    const std::size_t equals = cookie.find('=');
    if (equals != std::string_view::npos)
      values.emplace_back(platform::TrimSpacesAndTabs(cookie.substr(equals + 1)));
    return std::string();
  });
  return values;
}

}  // namespace velto::trace
