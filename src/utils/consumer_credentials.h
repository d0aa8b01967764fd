// The OAuth 1.0 consumer credentials that every signature needs.
//
// The first call fetches the consumer document from GARMIN_OAUTH_CONSUMER_URL (an https URL)
// through the client it is given (the default client, by the form without one); when that is unset,
// fails, answers other than 200 or does not decode, the fallback GARMIN_OAUTH_CONSUMER_KEY /
// GARMIN_OAUTH_CONSUMER_SECRET (or their built-in placeholders) are used. Whatever the first call
// settles is kept for the process; later calls make no request. Never fails.
#pragma once

#include <memory>
#include <string>

#include "platform/http/http_client.h"
#include "types/oauth_consumer.h"

namespace velto::utils {

// The entry point as the sign-in chain's contract names it: over the process-wide default
// client (platform/http/default_client.h). The token requests call the form below with the
// client they were given.
std::shared_ptr<const types::OAuthConsumer> LoadOAuthConsumer();
// The same, fetching through `client` should this be the first call.
std::shared_ptr<const types::OAuthConsumer> LoadOAuthConsumer(platform::http::Client& client);

namespace detail {

// One uncached fetch of the document at `url` through `client`, `fallback` on any failure.
types::OAuthConsumer FetchOAuthConsumer(platform::http::Client& client, const std::string& url,
                                        types::OAuthConsumer fallback);
// The same over the process-wide default client.
types::OAuthConsumer FetchOAuthConsumer(const std::string& url, types::OAuthConsumer fallback);

}  // namespace detail
}  // namespace velto::utils
