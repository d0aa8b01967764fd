// The OAuth 1.0 consumer credentials that every signature needs.
//
// The first call fetches the consumer document from GARMIN_OAUTH_CONSUMER_URL (an https URL)
// through the client it is given (the default client when none is); when that is unset,
// fails, answers other than 200 or does not decode, the fallback GARMIN_OAUTH_CONSUMER_KEY /
// GARMIN_OAUTH_CONSUMER_SECRET (or their built-in placeholders) are used. The three settings are
// read by the run's one reader (service/run_settings.h) at the first call. Whatever the first
// call settles is kept for the process; later calls make no request. Never fails.
#pragma once

#include <memory>
#include <string>

#include "platform/http/http_client.h"
#include "service/process_client.h"
#include "types/oauth_consumer.h"

namespace velto::utils {

// The consumer credentials, fetched through `client` should this be the first call; the token
// requests hand the client they were given.
std::shared_ptr<const types::OAuthConsumer> LoadOAuthConsumer(
    platform::http::Client& client = service::DefaultClient());

namespace detail {

// One uncached fetch of the document at `url` through `client`, `fallback` on any failure.
types::OAuthConsumer FetchOAuthConsumer(const std::string& url, types::OAuthConsumer fallback,
                                        platform::http::Client& client = service::DefaultClient());

}  // namespace detail
}  // namespace velto::utils
