// The one decision of which proxy a request goes through, taken from the run's proxy variables
// by libcurl 7.88's own rules and handed to libcurl (CURLOPT_PROXY, with CURLOPT_NOPROXY empty),
// so that libcurl does not decide again and errors, the trace and the wire all show the same.
//
//   const std::string proxy = DecideProxy(base.network.proxy_variables, request.url).address;
//   // empty: direct; else the address as the variable holds it, user-info included
//
// The rules, as libcurl 7.88 applies them:
// - A variable set to empty text counts as unset: the upper-case form is looked at next.
// - no_proxy (else NO_PROXY) exempts the request's host. "*" alone exempts every host. Entries
//   are separated by commas, blanks and tabs. An IPv4 host is compared with each entry as an
//   address, exactly or by a CIDR prefix ("127.0.0.0/8"). Any other host, an IPv6 literal
//   included (libcurl 7.88 compares it without its brackets, as a name), matches an entry equal
//   to it or to one of its parent domains, letter case aside, one leading and one trailing dot
//   of the entry and a trailing dot of the host ignored. So an entry with a port never matches,
//   nor "*" among others, "[::1]" or "::1/128"; a bare "::1" matches [::1].
// - Otherwise an https request takes https_proxy, else HTTPS_PROXY; an http request takes
//   http_proxy alone (HTTP_PROXY is never read: a CGI environment can set it from a request
//   header); then all_proxy, else ALL_PROXY.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace velto::platform::http {

// The proxy variables that are set, by name, even to empty text
// (NetworkSettings::proxy_variables).
using ProxyVariables = std::map<std::string, std::string, std::less<>>;

struct ProxyDecision {
  std::string address;   // as the variable holds it, user-info included; empty: direct
  std::string variable;  // the one that decided ("https_proxy", "NO_PROXY" ...); empty: none set
};

// The proxy for `url` (direct also for an address that does not parse, which is never sent).
ProxyDecision DecideProxy(const ProxyVariables& variables, std::string_view url);

// Whether the no_proxy list `no_proxy` exempts `host` (a host name or address without port or
// brackets), by the rules above.
bool NoProxyMatches(std::string_view no_proxy, std::string_view host);

}  // namespace velto::platform::http
