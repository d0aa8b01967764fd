// The OAuth 1.0 token for a service ticket: one signed GET to the API host's OAuth endpoint,
// signed with the consumer credentials alone, declaring that MFA tokens are accepted.
#pragma once

#include <string>

#include "errors/error.h"
#include "platform/http/http_client.h"
#include "service/consumer_settings.h"
#include "service/process_client.h"
#include "types/oauth1_token.h"

namespace velto::oauth {

// A new token for `ticket` on `domain`, or a plain error: "OAuth1 request failed with status
// %d: %s", "failed to parse OAuth1 response: %w", "missing oauth_token or oauth_token_secret
// in response", or the URL, request or transport error unchanged. It is signed with the
// consumer credentials `consumer` settles (utils/consumer_credentials.h). The request and the
// consumer document, should it still be fetched, go through `client`: the SSO client hands one
// of the default settings over the base it was handed.
[[nodiscard]] errors::Result<types::OAuth1Token> GetOAuth1Token(
    const std::string& domain, const std::string& ticket, const service::ConsumerSettings& consumer,
    platform::http::Client& client = service::DefaultClient());

// The token in a 200 body: form pairs separated by "&" or ";", first values count.
[[nodiscard]] errors::Result<types::OAuth1Token> ParseOAuth1Response(std::string body,
                                                                     const std::string& domain);

}  // namespace velto::oauth
