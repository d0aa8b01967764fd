/*
 * Decides the proxy for a URL and names the variable that settled it. DecideProxy first tests the
 * host against the no_proxy list, then looks up the variables for the scheme, then the all_proxy
 * pair. NoProxyMatches splits the list and compares each entry either as an IPv4 address or as a
 * name, depending on what the host is. Nothing is kept between calls.
 */
#include "platform/http/proxy_decision.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>

#include "platform/ascii_case.h"
#include "platform/url/url.h"

namespace velto::platform::http {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The first of `names` that is set to non-empty text, with its value.
const ProxyVariables::value_type* FirstSet(const ProxyVariables& variables,
                                           std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    const auto found = variables.find(name);
    // Points into the caller's map, so it holds only as long as that entry does.
    if (found != variables.end() && !found->second.empty()) return &*found;
  }
  return nullptr;
}

// The IPv4 address `text` holds in dotted form, in host byte order.
std::optional<std::uint32_t> Ipv4(const std::string& text) {
  in_addr address{};
  if (::inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  return ntohl(address.s_addr);
}

// An entry "address[/bits]" against an IPv4 host: no bits, 0 or 32 compare exactly.
bool MatchesAddress(std::uint32_t host, std::string_view entry) {
  const std::size_t slash = entry.find('/');
  unsigned long bits = 0;
  if (slash != std::string_view::npos) {
    // Text without leading digits gives 0, which then means an exact comparison.
    bits = std::strtoul(std::string(entry.substr(slash + 1)).c_str(), nullptr, 10);
    entry = entry.substr(0, slash);
  }
  const auto network = Ipv4(std::string(entry));
  if (bits > 32 || !network) return false;
  // Zero must not reach the shift below, as shifting a 32-bit value by 32 is undefined.
  if (bits == 0 || bits == 32) return host == *network;
  const std::uint32_t mask = ~std::uint32_t{0} << (32 - bits);
  return ((host ^ *network) & mask) == 0;
}

// An entry against a host name: equal to it or to one of its parent domains.
bool MatchesName(std::string_view host, std::string_view entry) {
  if (entry.ends_with('.')) entry.remove_suffix(1);
  if (entry.starts_with('.')) entry.remove_prefix(1);
  if (entry.size() == host.size()) return EqualIgnoringAsciiCase(entry, host);
  if (entry.size() > host.size()) return false;
  const std::size_t tail = host.size() - entry.size();
  // The entry is shorter than the host here, so tail is at least 1 and the index stays in range.
  // The dot keeps "example.com" from matching "notexample.com".
  return host[tail - 1] == '.' && EqualIgnoringAsciiCase(host.substr(tail), entry);
}

}  // namespace

bool NoProxyMatches(std::string_view no_proxy, std::string_view host) {
  if (host.empty() || no_proxy.empty()) return false;
  if (no_proxy == "*") return true;
  // Tested before the trailing dot is removed, so "127.0.0.1." is compared as a name.
  const auto address = Ipv4(std::string(host));
  if (!address && host.ends_with('.')) host.remove_suffix(1);
  std::size_t at = 0;
  while (at < no_proxy.size()) {
    while (at < no_proxy.size() && (IsBlank(no_proxy[at]) || no_proxy[at] == ',')) ++at;
    const std::size_t begin = at;
    while (at < no_proxy.size() && !IsBlank(no_proxy[at]) && no_proxy[at] != ',') ++at;
    const std::string_view entry = no_proxy.substr(begin, at - begin);
    // Separators at the end of the list leave an empty entry, and the loop then ends.
    if (entry.empty()) continue;
    if (address ? MatchesAddress(*address, entry) : MatchesName(host, entry)) return true;
  }
  return false;
}

ProxyDecision DecideProxy(const ProxyVariables& variables, std::string_view url) {
  auto parsed = url::Parse(url);
  if (!parsed) return {};
  const auto* no_proxy = FirstSet(variables, {"no_proxy", "NO_PROXY"});
  if (no_proxy != nullptr && NoProxyMatches(no_proxy->second, parsed->hostname)) {
    // The empty address means direct, and the variable's name tells an exempted host from one for
    // which nothing was set.
    return {"", no_proxy->first};
  }
  const ProxyVariables::value_type* proxy = nullptr;
  if (parsed->scheme == "https") proxy = FirstSet(variables, {"https_proxy", "HTTPS_PROXY"});
  if (parsed->scheme == "http") proxy = FirstSet(variables, {"http_proxy"});
  // Reached by any scheme whose own variables gave nothing.
  if (proxy == nullptr) proxy = FirstSet(variables, {"all_proxy", "ALL_PROXY"});
  if (proxy == nullptr) return {};
  return {proxy->second, proxy->first};
}

}  // namespace velto::platform::http
