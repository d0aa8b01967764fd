// The OAuth 1.0 consumer credentials that every signature needs.
//
// The first call fetches the consumer document from the settings' address (an https URL)
// through the client it is given (the default client when none is); when that is unset,
// fails, answers other than 200 or does not decode, the settings' key and secret (or their
// built-in placeholders) are used. Only the first call's settings are read: whatever it
// settles is kept for the process, and later calls make no request. Never fails.
#pragma once

#include <memory>
#include <string>

#include "platform/http/http_client.h"
#include "service/consumer_settings.h"
#include "service/process_client.h"
#include "types/oauth_consumer.h"

namespace velto::utils {

// The consumer credentials, settled by `settings` and fetched through `client` should this be
// the first call; the token requests hand the settings and the client they were given.
std::shared_ptr<const types::OAuthConsumer> LoadOAuthConsumer(
    const service::ConsumerSettings& settings = {},
    platform::http::Client& client = service::DefaultClient());

namespace detail {

// One uncached fetch of the document at `url` through `client`, `fallback` on any failure.
types::OAuthConsumer FetchOAuthConsumer(const std::string& url, types::OAuthConsumer fallback,
                                        platform::http::Client& client = service::DefaultClient());

}  // namespace detail
}  // namespace velto::utils
