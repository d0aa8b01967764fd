#include "platform/http/proxy_choice.h"

#include <cstdlib>

#include "platform/ascii_case.h"
#include "platform/url/url.h"

namespace velto::platform::http {
namespace {

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

bool NoProxyMatches(std::string_view no_proxy, std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::size_t at = 0;
  while (at < no_proxy.size()) {
    const std::size_t end = no_proxy.find_first_of(", ", at);
    std::string_view name = no_proxy.substr(at, end == std::string_view::npos ? end : end - at);
    at = end == std::string_view::npos ? no_proxy.size() : end + 1;
    if (name == "*") return true;
    if (name.starts_with('.')) name.remove_prefix(1);
    if (name.empty() || name.size() > host.size()) continue;
    const std::string_view tail = host.substr(host.size() - name.size());
    if (EqualIgnoringAsciiCase(tail, name) &&
        (tail.size() == host.size() || host[host.size() - name.size() - 1] == '.')) {
      return true;
    }
  }
  return false;
}

std::string ProxyFor(std::string_view url) {
  auto parsed = url::Parse(url);
  if (!parsed) return {};
  const char* no_proxy = Variable("no_proxy");
  if (no_proxy == nullptr) no_proxy = Variable("NO_PROXY");
  if (no_proxy != nullptr && NoProxyMatches(no_proxy, parsed->hostname)) return {};
  const bool https = parsed->scheme == "https";
  const char* proxy = https ? Variable("https_proxy") : Variable("http_proxy");
  if (proxy == nullptr && https) proxy = Variable("HTTPS_PROXY");
  if (proxy == nullptr) proxy = Variable("all_proxy");
  if (proxy == nullptr) proxy = Variable("ALL_PROXY");
  return proxy != nullptr ? proxy : "";
}

}  // namespace velto::platform::http
