// The default redirect rules: which statuses are followed, what the next request looks like,
// and the default policy that stops after 10 requests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "errors/error.h"
#include "platform/http/client_settings.h"
#include "platform/http/request.h"

namespace velto::platform::http {

// The most requests one exchange sends by default: the caller's and 9 redirected ones.
inline constexpr std::size_t kMaxRequestsPerExchange = 10;

// 301, 302, 303, 307 and 308.
bool IsRedirectStatus(long status);

// The request that follows `status` with `location` after `previous`, built from `original`
// (the caller's request). `keep_authorization` is updated: once false it stays false.
[[nodiscard]] errors::Result<Request> NextRequest(const Request& original, const Request& previous,
                                                  long status, const std::string& location,
                                                  bool& keep_authorization);

// The one redirect limit: a policy that refuses with the error `refusal` makes once `via` holds
// kMaxRequestsPerExchange requests; the error is made then, not with the policy.
[[nodiscard]] RedirectPolicy RefuseAfterLimit(errors::Error (*refusal)());

// RefuseAfterLimit with "stopped after 10 redirects".
[[nodiscard]] errors::Status DefaultRedirectPolicy(const Request& next,
                                                   const std::vector<Request>& via);

}  // namespace velto::platform::http
