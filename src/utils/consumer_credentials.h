// The OAuth 1.0 consumer credentials that every signature needs.
//
// The first call fetches the consumer document from GARMIN_OAUTH_CONSUMER_URL (an https URL)
// through the default client; when that is unset, fails, answers other than 200 or does not
// decode, the fallback GARMIN_OAUTH_CONSUMER_KEY / GARMIN_OAUTH_CONSUMER_SECRET (or their
// built-in placeholders) are used. Whatever the first call settles is kept for the process;
// later calls make no request. Never fails.
#pragma once

#include <memory>
#include <string>

#include "types/oauth_consumer.h"

namespace velto::utils {

std::shared_ptr<const types::OAuthConsumer> LoadOAuthConsumer();

namespace detail {

// One uncached fetch of the document at `url`, `fallback` on any failure.
types::OAuthConsumer FetchOAuthConsumer(const std::string& url, types::OAuthConsumer fallback);

}  // namespace detail
}  // namespace velto::utils
