/*
 * Picks a proxy address for a URL from the given variables. ProxyFor parses the URL, lets
 * NoProxyMatches exempt the host, then tries the variables for the scheme and finally the
 * all_proxy pair. Variables set to empty text are passed over, and an address that does not parse
 * gets no proxy.
 */
#include "platform/http/proxy_choice.h"

#include "platform/ascii_case.h"
#include "platform/url/url.h"

namespace velto::platform::http {
namespace {

// The variable's value when it is set and not empty.
const char* Variable(const NetworkSettings& network, const char* name) {
  const auto found = network.proxy_variables.find(name);
  return found != network.proxy_variables.end() && !found->second.empty() ? found->second.c_str()
                                                                          : nullptr;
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
    // Two separators in a row, as in "a, b", give an empty name, which must not match as a tail of
    // every host.
    if (name.empty() || name.size() > host.size()) continue;
    const std::string_view tail = host.substr(host.size() - name.size());
    if (EqualIgnoringAsciiCase(tail, name) &&
        (tail.size() == host.size() || host[host.size() - name.size() - 1] == '.')) {
      return true;
    }
  }
  return false;
}

std::string ProxyFor(std::string_view url, const NetworkSettings& network) {
  auto parsed = url::Parse(url);
  if (!parsed) return {};
  const char* no_proxy = Variable(network, "no_proxy");
  if (no_proxy == nullptr) no_proxy = Variable(network, "NO_PROXY");
  if (no_proxy != nullptr && NoProxyMatches(no_proxy, parsed->hostname)) return {};
  const bool https = parsed->scheme == "https";
  // HTTP_PROXY is not consulted for http; the upper-case fallback below is for https alone.
  const char* proxy = https ? Variable(network, "https_proxy") : Variable(network, "http_proxy");
  if (proxy == nullptr && https) proxy = Variable(network, "HTTPS_PROXY");
  if (proxy == nullptr) proxy = Variable(network, "all_proxy");
  if (proxy == nullptr) proxy = Variable(network, "ALL_PROXY");
  return proxy != nullptr ? proxy : "";
}

}  // namespace velto::platform::http
