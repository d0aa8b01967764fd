/*
 * Gets an OAuth 1.0 token for a service ticket. GetOAuth1Token settles the consumer credentials,
 * builds the URL and signs its decoded query, then hands URL and header to SendTokenRequest; the
 * body that comes back goes through ParseOAuth1Response. Each step that can fail returns its error
 * at once, so nothing is sent unless both URLs were built and the query could be read back.
 */
#include "oauth/oauth1_request.h"

#include <algorithm>
#include <map>

#include "oauth/token_request.h"
#include "platform/url/form.h"
#include "platform/url/url.h"
#include "service/service_address.h"
#include "utils/consumer_credentials.h"
#include "utils/oauth1_signing.h"
#include "utils/percent_encode.h"

namespace velto::oauth {
namespace {

namespace url = platform::url;

// The first value of each key of the query.
std::map<std::string, std::string> SignatureParams(const std::string& raw_query) {
  std::map<std::string, std::string> params;
  // try_emplace leaves a key that is already there alone, so of "a=1&a=2" only a=1 is kept.
  for (auto& [key, value] : url::DecodeForm(raw_query).values) params.try_emplace(key, value);
  return params;
}

}  // namespace

errors::Result<types::OAuth1Token> ParseOAuth1Response(std::string body,
                                                       const std::string& domain) {
  // Done on the raw body, before decoding: "oauth_token=a;oauth_token_secret=b" splits into two
  // pairs, while a semicolon sent as %3B stays part of its value.
  std::replace(body.begin(), body.end(), ';', '&');
  auto form = url::DecodeForm(body);
  if (form.error) return errors::Fail(errors::Wrap("failed to parse OAuth1 response", form.error));
  types::OAuth1Token token;
  token.OAuthToken = url::FirstValue(form.values, "oauth_token");
  token.OAuthTokenSecret = url::FirstValue(form.values, "oauth_token_secret");
  if (token.OAuthToken.empty() || token.OAuthTokenSecret.empty()) {
    return errors::Fail(errors::New("missing oauth_token or oauth_token_secret in response"));
  }
  // Left unchecked, unlike the two fields above: with an empty MFAToken, ExchangeToken leaves
  // mfa_token out of its form.
  token.MFAToken = url::FirstValue(form.values, "mfa_token");
  // ExchangeToken builds its URL from this domain, so it has to travel with the token.
  token.Domain = domain;
  return token;
}

errors::Result<types::OAuth1Token> GetOAuth1Token(const std::string& domain,
                                                  const std::string& ticket,
                                                  const service::ConsumerSettings& settings,
                                                  platform::http::Client& client) {
  const auto consumer = utils::LoadOAuthConsumer(settings, client);
  auto login_url = service::SsoEmbedUrl(domain);
  if (!login_url) return errors::Fail(login_url.error());
  // The ticket goes unencoded, as the service issued it.
  auto token_url =
      service::ApiUrl(domain, "/oauth-service/oauth/preauthorized",
                      "ticket=" + ticket + "&login-url=" + utils::PercentEncode(*login_url) +
                          "&accepts-mfa-tokens=true");
  if (!token_url) return errors::Fail(token_url.error());
  // Signed as the server reads it: a "#" in the ticket ends the query there.
  auto parsed = url::Parse(*token_url);
  if (!parsed) return errors::Fail(parsed.error());
  // The signature takes the decoded parameters, so login-url, percent-encoded for the URL above,
  // is back in plain form here. Token and secret are empty because no token exists yet.
  const std::string header = utils::CreateOAuth1AuthorizationHeader(
      "GET", *token_url, SignatureParams(parsed->raw_query), consumer->ConsumerKey,
      consumer->ConsumerSecret, "", "");

  auto body = SendTokenRequest(client, "GET", *token_url, std::nullopt, header, "OAuth1 request");
  if (!body) return errors::Fail(body.error());
  return ParseOAuth1Response(std::move(*body), domain);
}

}  // namespace velto::oauth
