/*
 * Builds the request for the next step of a redirect chain and refuses to go on once the chain is
 * too long. Method, body and Referer derive from the previous request, but headers start from the
 * caller's original each time. An Authorization header dropped at one step would therefore be back
 * at the next without the flag carried between calls.
 */
#include "platform/http/redirect.h"

#include <string>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/url/url.h"

namespace velto::platform::http {
namespace {

// The host or a subdomain of it: credentials may go there.
bool SameOrSubdomain(const std::string& host, const std::string& first) {
  if (host == first) return true;
  // The dot keeps out names that merely end alike: against "example.com", "a.example.com" has '.'
  // at index 13 - 11 - 1 = 1, while "badexample.com" has 'd' at index 2.
  return host.size() > first.size() && host.ends_with(first) &&
         host[host.size() - first.size() - 1] == '.';
}

void Remove(Headers& headers, std::string_view name) {
  std::erase_if(headers, [&](const Header& h) { return SameHeaderName(h.name, name); });
}

}  // namespace

bool IsRedirectStatus(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

errors::Result<Request> NextRequest(const Request& original, const Request& previous, long status,
                                    const std::string& location, bool& keep_authorization) {
  auto target = url::Resolve(previous.url, location);
  if (!target) return errors::Fail(target.error());
  auto next = NewRequest(previous.method, *target, previous.body);
  if (!next) return errors::Fail(next.error());
  auto first = url::Parse(original.url);
  auto prev = url::Parse(previous.url);
  auto dest = url::Parse(next->url);
  if (!first || !prev || !dest) return errors::Fail(errors::New("http: bad redirect URL"));

  next->headers = original.headers;
  if (status == 301 || status == 302 || status == 303) {
    if (next->method != "HEAD") next->method = "GET";
    // The following step copies its body from this request, so a body dropped here stays dropped
    // even when a 307 comes next.
    next->body.reset();
    Remove(next->headers, "Content-Type");
    Remove(next->headers, "Content-Length");
  }
  keep_authorization = keep_authorization &&
                       SameOrSubdomain(AsciiLower(dest->hostname), AsciiLower(first->hostname));
  if (!keep_authorization) Remove(next->headers, "Authorization");
  // An address reached over https must not travel in clear text.
  if (prev->scheme == "https" && dest->scheme == "http") {
    Remove(next->headers, "Referer");
  } else {
    std::string referer = previous.url;
    if (!prev->user_info.empty()) {
      // Never pass credentials of the previous address along.
      const auto at = referer.find(prev->user_info + "@");
      if (at != std::string::npos) referer.erase(at, prev->user_info.size() + 1);
    }
    next->Set("Referer", std::move(referer));
  }
  return next;
}

RedirectPolicy RefuseAfterLimit(errors::Error (*refusal)()) {
  return [refusal](const Request&, const std::vector<Request>& via) -> errors::Status {
    if (via.size() >= kMaxRequestsPerExchange) return errors::Fail(refusal());
    return {};
  };
}

errors::Status DefaultRedirectPolicy(const Request& next, const std::vector<Request>& via) {
  // Never deleted, so it stays usable while static objects are destroyed at exit.
  static const RedirectPolicy* const policy = new RedirectPolicy(RefuseAfterLimit([] {
    return errors::New("stopped after " + std::to_string(kMaxRequestsPerExchange) + " redirects");
  }));
  return (*policy)(next, via);
}

}  // namespace velto::platform::http
