#include "platform/http/proxy_credentials.h"

#include <cstdlib>

namespace velto::platform::http {
namespace {

// The variables libcurl takes a proxy from, in both cases (upper-case HTTP_PROXY is ignored
// by libcurl, but a value there is no less secret).
constexpr const char* kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Where the user-info of `value` begins, and one past its last "@"; equal when it has none.
std::pair<std::size_t, std::size_t> UserInfo(std::string_view value) {
  const std::size_t scheme = value.find("://");
  const std::size_t begin = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::size_t at = value.rfind('@');
  if (at == std::string_view::npos || at < begin) return {begin, begin};
  return {begin, at + 1};
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string WithoutUserInfo(std::string_view value) {
  const auto [begin, end] = UserInfo(value);
  std::string shown(value);
  shown.erase(begin, end - begin);
  return shown;
}

std::string HideProxyCredentials(std::string text) {
  for (const char* name : kProxyVariables) {
    const char* value = std::getenv(name);
    if (value == nullptr) continue;
    const std::string_view whole(value);
    const auto [begin, end] = UserInfo(whole);
    if (begin == end) continue;
    ReplaceAll(text, whole, WithoutUserInfo(whole));
    ReplaceAll(text, whole.substr(begin, end - begin), "");
  }
  return text;
}

}  // namespace velto::platform::http
