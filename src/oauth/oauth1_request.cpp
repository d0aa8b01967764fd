#include "oauth/oauth1_request.h"

#include <algorithm>
#include <map>

#include "oauth/token_request.h"
#include "platform/http/default_client.h"
#include "platform/url/form.h"
#include "platform/url/https_url.h"
#include "platform/url/url.h"
#include "service/service_host.h"
#include "utils/consumer_credentials.h"
#include "utils/oauth1_signing.h"
#include "utils/percent_encode.h"

namespace velto::oauth {
namespace {

namespace url = platform::url;

// The first value of each key of the query.
std::map<std::string, std::string> SignatureParams(const std::string& raw_query) {
  std::map<std::string, std::string> params;
  for (auto& [key, value] : url::DecodeForm(raw_query).values) params.try_emplace(key, value);
  return params;
}

}  // namespace

errors::Result<std::shared_ptr<types::OAuth1Token>> ParseOAuth1Response(std::string body,
                                                                        const std::string& domain) {
  std::replace(body.begin(), body.end(), ';', '&');
  auto form = url::DecodeForm(body);
  if (form.error)
    return errors::Fail(errors::Wrap("failed to parse OAuth1 response: %w", form.error));
  auto token = std::make_shared<types::OAuth1Token>();
  token->OAuthToken = url::FirstValue(form.values, "oauth_token");
  token->OAuthTokenSecret = url::FirstValue(form.values, "oauth_token_secret");
  if (token->OAuthToken.empty() || token->OAuthTokenSecret.empty()) {
    return errors::Fail(errors::New("missing oauth_token or oauth_token_secret in response"));
  }
  token->MFAToken = url::FirstValue(form.values, "mfa_token");
  token->Domain = domain;
  return token;
}

errors::Result<std::shared_ptr<types::OAuth1Token>> GetOAuth1Token(platform::http::Client& client,
                                                                   const std::string& domain,
                                                                   const std::string& ticket) {
  const auto consumer = utils::LoadOAuthConsumer(client);
  auto api_host = service::ApiHost(domain);
  if (!api_host) return errors::Fail(api_host.error());
  auto sso_host = service::SsoHost(domain);
  if (!sso_host) return errors::Fail(sso_host.error());
  const std::string& host = *api_host;
  const std::string base = "https://" + host + "/oauth-service/oauth/";
  const std::string login_url = utils::PercentEncode("https://" + *sso_host + "/sso/embed");
  const std::string token_url = base + "preauthorized?ticket=" + ticket +
                                "&login-url=" + login_url + "&accepts-mfa-tokens=true";

  auto parsed = url::Parse(token_url);
  if (!parsed) return errors::Fail(parsed.error());
  if (parsed->host != host || !parsed->user_info.empty()) {
    // A domain or ticket that would move the request elsewhere.
    return errors::Fail(url::InvalidAddress());
  }
  const std::string header = utils::CreateOAuth1AuthorizationHeader(
      "GET", parsed->scheme + "://" + parsed->host + parsed->path,
      SignatureParams(parsed->raw_query), consumer->ConsumerKey, consumer->ConsumerSecret, "", "");

  auto body = SendTokenRequest(client, "GET", token_url, std::nullopt, header, "OAuth1 request");
  if (!body) return errors::Fail(body.error());
  return ParseOAuth1Response(std::move(*body), domain);
}

errors::Result<std::shared_ptr<types::OAuth1Token>> GetOAuth1Token(const std::string& domain,
                                                                   const std::string& ticket) {
  return GetOAuth1Token(platform::http::DefaultClient(), domain, ticket);
}

}  // namespace velto::oauth
