/*
 * Trades an OAuth 1.0 token for an OAuth 2.0 one. ExchangeToken signs the form fields with both
 * the consumer's and the token's secrets, posts the same fields through SendTokenRequest and
 * decodes the JSON answer. The relative lifetime in that answer then becomes a moment on the local
 * clock.
 */
#include "oauth/oauth2_exchange.h"

#include <chrono>
#include <map>

#include "oauth/token_request.h"
#include "platform/json/decode.h"
#include "platform/url/form.h"
#include "service/service_address.h"
#include "utils/consumer_credentials.h"
#include "utils/oauth1_signing.h"

namespace velto::oauth {
namespace {

using platform::json::TimePoint;

// Now plus `seconds`, held at the latest representable moment rather than overflowing.
TimePoint ExpiryAfter(std::int64_t seconds) {
  const TimePoint now = std::chrono::system_clock::now();
  std::int64_t at = 0;
  // The sum is made in whole seconds and the nanoseconds of now are carried over: 1000.25 s plus
  // 3600 gives 4600.25 s. A lifetime too large for 64 bits ends at Max instead of wrapping into
  // the past.
  if (__builtin_add_overflow(now.Seconds().time_since_epoch().count(), seconds, &at)) {
    return TimePoint::Max();
  }
  return {std::chrono::sys_seconds(std::chrono::seconds(at)), now.Nanos()};
}

}  // namespace

errors::Result<types::OAuth2Token> ExchangeToken(const types::OAuth1Token& oauth1Token,
                                                 const service::ConsumerSettings& settings,
                                                 platform::http::Client& client) {
  const auto consumer = utils::LoadOAuthConsumer(settings, client);
  auto exchange_url = service::ApiUrl(oauth1Token.Domain, "/oauth-service/oauth/exchange/user/2.0");
  if (!exchange_url) return errors::Fail(exchange_url.error());

  // One map feeds both the signature and the body; a field put in only one of them would make the
  // signature disagree with what is sent.
  std::map<std::string, std::string> fields;
  if (!oauth1Token.MFAToken.empty()) fields["mfa_token"] = oauth1Token.MFAToken;
  const std::string header = utils::CreateOAuth1AuthorizationHeader(
      "POST", *exchange_url, fields, consumer->ConsumerKey, consumer->ConsumerSecret,
      oauth1Token.OAuthToken, oauth1Token.OAuthTokenSecret);

  auto body = SendTokenRequest(client, "POST", *exchange_url, platform::url::EncodeForm(fields),
                               header, "OAuth2 exchange");
  if (!body) return errors::Fail(body.error());
  auto token = platform::json::DecodeWhole<types::OAuth2Token>(*body);
  if (!token) return errors::Fail(errors::Wrap("failed to decode OAuth2 token", token.error()));
  // A zero or negative lifetime leaves ExpiresAt as decoding left it.
  if (token->ExpiresIn > 0) token->ExpiresAt = ExpiryAfter(token->ExpiresIn);
  return std::move(*token);
}

}  // namespace velto::oauth
