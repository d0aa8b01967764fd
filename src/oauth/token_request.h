// The send-and-check tail both token requests share: one signed request to the API host on
// the client given, whose 200 body is the answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "errors/error.h"
#include "platform/http/http_client.h"

namespace velto::oauth {

// Sends `method` to `url` with `authorization` and the app's User-Agent; a `form` goes as the
// body with the form Content-Type. The body of a 200 answer; a status other than 200 fails as
// "<what> failed with status <status>: <the body's first MiB>", and a request, transport or
// body error is returned unchanged.
[[nodiscard]] errors::Result<std::string> SendTokenRequest(platform::http::Client& client,
                                                           std::string method, std::string url,
                                                           std::optional<std::string> form,
                                                           const std::string& authorization,
                                                           std::string_view what);

}  // namespace velto::oauth
