#include "trace/redaction.h"

#include <algorithm>
#include <array>

#include "platform/ascii_case.h"
#include "platform/strings.h"
#include "platform/url/form.h"

namespace velto::trace {
namespace {

using platform::AppendHex;
using platform::EqualIgnoringAsciiCase;
using platform::ReplaceAll;

// The escapes of a percent-encoded text in lower case: "%2B" -> "%2b".
std::string LowerEscapes(std::string text) {
  for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
    for (std::size_t i = at + 1; i < text.size() && i <= at + 2; ++i)
      text[i] = platform::AsciiLower(text[i]);
  }
  return text;
}

std::string HtmlEscaped(std::string_view value) {
  std::string out;
  for (const char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string JsonEscaped(std::string_view value) {
  std::string out;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      AppendHex(out, byte, 2);
    } else {
      out += c;
    }
  }
  return out;
}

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

std::vector<std::string> EncodedForms(std::string_view value) {
  std::vector<std::string> forms;
  if (value.empty()) return forms;
  const std::string form = platform::url::QueryEscape(value);
  std::string percent = form;
  ReplaceAll(percent, "+", "%20");  // QueryEscape writes a "+" of the value as "%2B"
  for (std::string candidate : {std::string(value), form, LowerEscapes(form), percent,
                                LowerEscapes(percent), HtmlEscaped(value), JsonEscaped(value)}) {
    if (std::find(forms.begin(), forms.end(), candidate) == forms.end()) {
      forms.push_back(std::move(candidate));
    }
  }
  return forms;
}

void Secrets::Add(std::string_view value) {
  for (std::string& form : EncodedForms(value)) {
    if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) {
      forms_.push_back(std::move(form));
    }
  }
  std::stable_sort(forms_.begin(), forms_.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string Secrets::Scrub(std::string_view text) const {
  std::string out(text);
  for (const std::string& form : forms_) ReplaceAll(out, form, kHidden);
  return out;
}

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

std::string RedactPairs(std::string_view pairs, const Secrets& secrets) {
  return MapPieces(pairs, '&', [&secrets](std::string_view pair) {
    const std::size_t equals = pair.find('=');
    const std::string_view name = pair.substr(0, equals);
    if (equals != std::string_view::npos && IsSecretField(DecodedName(name))) {
      return secrets.Scrub(name) + "=" + std::string(kHidden);
    }
    return secrets.Scrub(pair);
  });
}

std::string HideAllValues(std::string_view pairs) {
  return MapPieces(pairs, '&', [](std::string_view pair) {
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return std::string(pair);
    return std::string(pair.substr(0, equals)) + "=" + std::string(kHidden);
  });
}

std::string RedactURL(std::string_view url, const Secrets& secrets) {
  std::string_view rest = url;
  std::string out;
  if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
    const std::size_t authority_end = rest.find_first_of("/?#", scheme + 3);
    const std::string_view authority = rest.substr(scheme + 3, authority_end - (scheme + 3));
    out = std::string(rest.substr(0, scheme + 3));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
      out += std::string(kHidden) + "@" + secrets.Scrub(authority.substr(at + 1));
    } else {
      out += secrets.Scrub(authority);
    }
    rest =
        authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  }
  const std::size_t fragment = rest.find('#');
  const std::string_view before_fragment = rest.substr(0, fragment);
  const std::size_t query = before_fragment.find('?');
  out += secrets.Scrub(before_fragment.substr(0, query));
  if (query != std::string_view::npos) {
    out += '?';
    out += RedactPairs(before_fragment.substr(query + 1), secrets);
  }
  if (fragment != std::string_view::npos) out += secrets.Scrub(rest.substr(fragment));
  return out;
}

std::string HideUserInfo(std::string_view address) {
  const std::size_t scheme = address.find("://");
  const std::size_t begin = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::size_t authority_end = address.find_first_of("/?#", begin);
  const std::size_t at = address.substr(0, authority_end).rfind('@');
  if (at == std::string_view::npos || at < begin) return std::string(address);
  return std::string(address.substr(0, begin)) + std::string(kHidden) +
         std::string(address.substr(at));
}

bool IsAuthorizationHeader(std::string_view name) {
  return EqualIgnoringAsciiCase(name, "Authorization") ||
         EqualIgnoringAsciiCase(name, "Proxy-Authorization");
}

std::string RedactHeader(std::string_view name, std::string_view value, const Secrets& secrets) {
  if (IsAuthorizationHeader(name)) {
    const std::size_t blank = value.find(' ');
    if (blank == std::string_view::npos) return std::string(kHidden);
    return std::string(value.substr(0, blank)) + " " + std::string(kHidden);
  }
  if (EqualIgnoringAsciiCase(name, "Cookie")) {
    return MapPieces(value, ';', [&secrets](std::string_view cookie) {
      const std::size_t equals = cookie.find('=');
      if (equals == std::string_view::npos) return std::string(kHidden);
      return secrets.Scrub(cookie.substr(0, equals)) + "=" + std::string(kHidden);
    });
  }
  if (EqualIgnoringAsciiCase(name, "Set-Cookie")) {
    const std::size_t end = value.find(';');
    const std::string_view pair = value.substr(0, end);
    const std::size_t equals = pair.find('=');
    std::string out = equals == std::string_view::npos
                          ? std::string(kHidden)
                          : secrets.Scrub(pair.substr(0, equals)) + "=" + std::string(kHidden);
    if (end != std::string_view::npos) out += secrets.Scrub(value.substr(end));
    return out;
  }
  if (EqualIgnoringAsciiCase(name, "Location") || EqualIgnoringAsciiCase(name, "Referer"))
    return RedactURL(value, secrets);
  return secrets.Scrub(value);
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
