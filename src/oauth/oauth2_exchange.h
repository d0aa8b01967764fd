// The OAuth 2.0 token for an OAuth 1.0 token: one POST to the API host's exchange endpoint,
// signed with the consumer credentials and the OAuth 1.0 token.
#pragma once

#include "errors/error.h"
#include "platform/http/http_client.h"
#include "service/consumer_settings.h"
#include "service/process_client.h"
#include "types/oauth1_token.h"
#include "types/oauth2_token.h"

namespace velto::oauth {

// A new token, ExpiresAt set from a positive expires_in; or a plain error: "OAuth2 exchange
// failed with status %d: %s", "failed to decode OAuth2 token: %w", or the request or
// transport error unchanged. It is signed with the consumer credentials `consumer` settles
// (utils/consumer_credentials.h). The request and the consumer document, should it still be
// fetched, go through `client`: the SSO client hands one of the default settings over the base
// it was handed.
[[nodiscard]] errors::Result<types::OAuth2Token> ExchangeToken(
    const types::OAuth1Token& oauth1Token, const service::ConsumerSettings& consumer,
    platform::http::Client& client = service::DefaultClient());

}  // namespace velto::oauth
