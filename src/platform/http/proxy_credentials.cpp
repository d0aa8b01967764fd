#include "platform/http/proxy_credentials.h"

#include <optional>
#include <utility>

#include "platform/hidden.h"
#include "platform/strings.h"
namespace velto::platform::http {
namespace {

// Where the user-info of `value` begins, and its last "@"; none when it has no "@".
std::optional<std::pair<std::size_t, std::size_t>> UserInfo(std::string_view value) {
  const std::size_t scheme = value.find("://");
  const std::size_t begin = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::size_t at = value.rfind('@');
  if (at == std::string_view::npos || at < begin) return std::nullopt;
  return std::pair{begin, at};
}

}  // namespace

std::string WithUserInfoHidden(std::string_view value) {
  std::string shown(value);
  if (const auto info = UserInfo(value)) {
    shown.replace(info->first, info->second - info->first, kHidden);
  }
  return shown;
}

// Every proxy variable counts, in both cases (upper-case HTTP_PROXY is ignored by libcurl, but a
// value there is no less secret).
std::string HideProxyCredentials(std::string text, const NetworkSettings& network) {
  for (const auto& [name, value] : network.proxy_variables) {
    const std::string_view whole(value);
    const auto info = UserInfo(whole);
    if (!info) continue;
    ReplaceAll(text, whole, WithUserInfoHidden(whole));
    // Other copies, "@" included, so that no other "@" of the text is taken for one.
    const auto [begin, at] = *info;
    if (at > begin) {
      ReplaceAll(text, whole.substr(begin, at + 1 - begin), std::string(kHidden) + "@");
    }
  }
  return text;
}

}  // namespace velto::platform::http
