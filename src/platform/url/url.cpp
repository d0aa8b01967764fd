#include "platform/url/url.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/hidden.h"

namespace velto::platform::url {
namespace {

// Any scheme, an empty authority, and the path kept as written (dot segments are not removed).
constexpr unsigned int kParseFlags =
    CURLU_NON_SUPPORT_SCHEME | CURLU_NO_AUTHORITY | CURLU_PATH_AS_IS;
// Resolving merges paths, so dot segments are removed there.
constexpr unsigned int kResolveFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_NO_AUTHORITY;

struct HandleDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using Handle = std::unique_ptr<CURLU, HandleDeleter>;

struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, TextDeleter>;

errors::Error CurlError(std::string_view what, CURLUcode code) {
  return errors::New(std::string(what) + ": " + curl_url_strerror(code));
}

// curl reads a C string, so a NUL would silently cut the URL short; controls and spaces are
// refused here as well, whatever the library version, since a URL can come from a hostile
// place (a domain setting, a Location header) and must never smuggle a line into a request.
bool HasForbiddenByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Refuses a text with a forbidden byte before curl sees it.
[[nodiscard]] errors::Status CheckText(std::string_view what, std::string_view text) {
  if (HasForbiddenByte(text)) {
    return errors::Fail(errors::New(std::string(what) + ": invalid control character or space"));
  }
  return {};
}

[[nodiscard]] errors::Result<Handle> ParseHandle(std::string_view text, unsigned int flags) {
  if (auto checked = CheckText("parse URL", text); !checked) {
    return errors::Fail(checked.error());
  }
  // curl takes a leading digit for a scheme; a scheme begins with a letter.
  if (text.empty() || !IsAsciiLetter(text.front())) {
    return errors::Fail(CurlError("parse URL", CURLUE_BAD_SCHEME));
  }
  Handle handle(curl_url());
  if (!handle) {
    return errors::Fail(CurlError("parse URL", CURLUE_OUT_OF_MEMORY));
  }
  const std::string copy(text);
  if (const CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), flags)) {
    return errors::Fail(CurlError("parse URL", code));
  }
  return handle;
}

// A part of the URL; nullopt when the URL has none. Only decoding can fail.
std::expected<std::optional<std::string>, CURLUcode> GetPart(CURLU* handle, CURLUPart part,
                                                             unsigned int flags = 0) {
  char* raw = nullptr;
  const CURLUcode code = curl_url_get(handle, part, &raw, flags);
  CurlText text(raw);
  if (code == CURLUE_OK) {
    return std::optional<std::string>(text ? text.get() : "");
  }
  if (code >= CURLUE_NO_SCHEME && code <= CURLUE_NO_ZONEID) {
    return std::nullopt;
  }
  return std::unexpected(code);
}

std::string PartOrEmpty(CURLU* handle, CURLUPart part) {
  auto value = GetPart(handle, part);
  return value && *value ? std::move(**value) : std::string();
}

// The text as written after the scheme: the authority (curl skips the slashes after the
// colon) and what follows it.
struct WrittenParts {
  std::string_view authority;
  std::string_view rest;
};

WrittenParts SplitWritten(std::string_view text) {
  size_t start = text.find_first_not_of('/', text.find(':') + 1);
  start = std::min(start, text.size());
  size_t end = std::min(text.find_first_of("/?#", start), text.size());
  return {text.substr(start, end - start), text.substr(end)};
}

// host[:port] as curl reads it, an IPv6 zone put back inside the brackets.
std::string CurlHost(CURLU* handle, const std::string& port) {
  std::string host = PartOrEmpty(handle, CURLUPART_HOST);
  const std::string zone = PartOrEmpty(handle, CURLUPART_ZONEID);
  if (!zone.empty() && host.size() >= 2 && host.back() == ']') {
    host.insert(host.size() - 1, "%25" + zone);
  }
  return port.empty() ? host : host + ":" + port;
}

// The host as written in the text when it is what curl read (curl may change letter case);
// curl's reading otherwise.
std::string WrittenHost(std::string_view written_authority, const std::string& curl_host) {
  const size_t at = written_authority.rfind('@');
  const std::string_view written =
      at == std::string_view::npos ? written_authority : written_authority.substr(at + 1);
  return EqualIgnoringAsciiCase(written, curl_host) ? std::string(written) : curl_host;
}

std::string HostnameOf(std::string_view host, std::string_view port) {
  if (!port.empty()) {
    host.remove_suffix(port.size() + 1);
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return std::string(host);
}

std::string UserInfo(CURLU* handle) {
  auto user = GetPart(handle, CURLUPART_USER);
  if (!user || !*user) {
    return "";
  }
  std::string info = std::move(**user);
  if (auto options = GetPart(handle, CURLUPART_OPTIONS); options && *options) {
    info += ";" + **options;
  }
  if (auto password = GetPart(handle, CURLUPART_PASSWORD); password && *password) {
    info += ":" + **password;
  }
  return info;
}

// Fills path and raw_path; a URL written without a path keeps both empty.
[[nodiscard]] errors::Status FillPath(CURLU* handle, std::string_view written_rest, URL& url) {
  if (written_rest.empty() || written_rest.front() == '?' || written_rest.front() == '#') {
    return {};
  }
  url.raw_path = PartOrEmpty(handle, CURLUPART_PATH);
  auto decoded = GetPart(handle, CURLUPART_PATH, CURLU_URLDECODE);
  if (!decoded) {
    // curl refuses to decode escapes that give control bytes.
    return errors::Fail(CurlError("parse URL", decoded.error()));
  }
  url.path = decoded->value_or("");
  return {};
}

}  // namespace

errors::Result<URL> Parse(std::string_view text) {
  auto handle = ParseHandle(text, kParseFlags);
  if (!handle) {
    return errors::Fail(handle.error());
  }
  CURLU* h = handle->get();
  const WrittenParts written = SplitWritten(text);
  URL url;
  url.scheme = PartOrEmpty(h, CURLUPART_SCHEME);
  url.scheme = AsciiLower(url.scheme);
  url.user_info = UserInfo(h);
  url.port = PartOrEmpty(h, CURLUPART_PORT);
  url.host = WrittenHost(written.authority, CurlHost(h, url.port));
  url.hostname = HostnameOf(url.host, url.port);
  if (auto filled = FillPath(h, written.rest, url); !filled) {
    return errors::Fail(filled.error());
  }
  url.raw_query = PartOrEmpty(h, CURLUPART_QUERY);
  url.fragment = PartOrEmpty(h, CURLUPART_FRAGMENT);
  return url;
}

errors::Result<std::string> Resolve(std::string_view base, std::string_view reference) {
  auto handle = ParseHandle(base, kResolveFlags);
  if (!handle) {
    return errors::Fail(handle.error());
  }
  if (auto checked = CheckText("resolve URL", reference); !checked) {
    return errors::Fail(checked.error());
  }
  // An empty reference or a lone fragment keeps the base's path and query; curl would drop
  // the last path segment and the query, so the fragment is set on the base instead.
  const std::string copy(reference);
  const bool fragment_only = reference.empty() || reference.front() == '#';
  const CURLUcode code =
      fragment_only ? curl_url_set(handle->get(), CURLUPART_FRAGMENT,
                                   copy.size() > 1 ? copy.c_str() + 1 : nullptr, 0)
                    : curl_url_set(handle->get(), CURLUPART_URL, copy.c_str(), kResolveFlags);
  if (code != CURLUE_OK) {
    return errors::Fail(CurlError("resolve URL", code));
  }
  auto resolved = GetPart(handle->get(), CURLUPART_URL);
  if (!resolved || !*resolved) {
    return errors::Fail(CurlError("resolve URL", resolved ? CURLUE_NO_HOST : resolved.error()));
  }
  return std::move(**resolved);
}

std::optional<std::string> WithParsedUserInfoHidden(std::string_view address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string_view::npos && !address.starts_with("//")) return std::string(address);
  auto parsed = Parse(address);
  if (!parsed) return std::nullopt;
  if (parsed->user_info.empty()) return std::string(address);
  const std::size_t begin = scheme == std::string_view::npos ? 2 : scheme + 3;
  const std::size_t end = begin + parsed->user_info.size();
  if (address.substr(begin, parsed->user_info.size()) != parsed->user_info ||
      end >= address.size() || address[end] != '@') {
    return std::nullopt;
  }
  return std::string(address.substr(0, begin)) + kHidden + std::string(address.substr(end));
}

}  // namespace velto::platform::url
