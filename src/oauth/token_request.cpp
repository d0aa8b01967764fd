/*
 * Sends one token request whose Authorization header the caller has already computed, and turns
 * any status but 200 into an error. Method and URL must therefore be the ones that were signed.
 */
#include "oauth/token_request.h"

#include "platform/url/form.h"
#include "service/service_values.h"

namespace velto::oauth {

namespace http = platform::http;

errors::Result<std::string> SendTokenRequest(http::Client& client, std::string method,
                                             std::string url, std::optional<std::string> form,
                                             const std::string& authorization,
                                             std::string_view what) {
  // Noted before form is moved away; an empty form still counts as one and gets its Content-Type.
  const bool has_form = form.has_value();
  auto request = http::NewRequest(std::move(method), std::move(url), std::move(form));
  if (!request) return errors::Fail(request.error());
  request->Set("Authorization", authorization);
  request->Set("User-Agent", std::string(service::kAppUserAgent));
  if (has_form) request->Set("Content-Type", std::string(platform::url::kFormContentType));

  auto response = client.Do(*request, http::WholeOn200());
  if (!response) return errors::Fail(response.error());
  // Other 2xx answers fail here too, so callers parse nothing but a 200 body.
  if (response->status != 200) {
    return errors::Fail(errors::New(std::string(what) + " failed with status " +
                                    std::to_string(response->status) + ": " + response->body));
  }
  return std::move(response->body);
}

}  // namespace velto::oauth
