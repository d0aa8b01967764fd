/*
 * Signs in by walking the SSO pages in a fixed order and trading the ticket found at the end for
 * tokens. The embed page comes first, then the sign-in page, whose CSRF token goes back with the
 * credentials; the title of the answer decides between a second factor, a failure and the ticket.
 * The ticket is turned into an OAuth 1.0 token, and that into an OAuth 2.0 token. The first
 * failure ends the walk with a message naming its step.
 */
#include <map>
#include <optional>
#include <ostream>
#include <string_view>

#include "oauth/oauth1_request.h"
#include "oauth/oauth2_exchange.h"
#include "platform/http/default_client.h"
#include "platform/url/form.h"
#include "service/service_address.h"
#include "service/service_values.h"
#include "sso/patterns.h"
#include "sso/sso_client.h"

namespace velto::sso {
namespace {

namespace http = platform::http;
namespace url = platform::url;
using errors::Fail;

// Writes one progress line and flushes it, so that it shows before the slow step it announces.
void Say(std::ostream& progress, std::string_view line) { progress << line << '\n' << std::flush; }

// The first 10 bytes and "..."; a shorter value is shown whole.
std::string Prefix(const std::string& value) { return value.substr(0, 10) + "..."; }

// The address of the embed page (GET: opens the SSO session).
[[nodiscard]] errors::Result<std::string> EmbedAddress(const std::string& domain) {
  // gauthHost is the plain "/sso" address here, while SigninAddress gives the embed page under the
  // same name.
  auto sso = service::SsoUrl(domain, "/sso");
  if (!sso) return sso;
  const std::map<std::string, std::string> query{
      {"embedWidget", "true"}, {"gauthHost", *sso}, {"id", "gauth-widget"}};
  return service::SsoUrl(domain, service::kSsoEmbedPath, url::EncodeForm(query));
}

// The address of the sign-in page (GET the form, POST the credentials).
[[nodiscard]] errors::Result<std::string> SigninAddress(const std::string& domain) {
  auto sso_embed = service::SsoEmbedUrl(domain);
  if (!sso_embed) return sso_embed;
  // Five of the seven fields carry the embed page's address; form encoding keeps each of them one
  // value inside the query.
  const std::map<std::string, std::string> query{{"embedWidget", "true"},
                                                 {"gauthHost", *sso_embed},
                                                 {"id", "gauth-widget"},
                                                 {"redirectAfterAccountCreationUrl", *sso_embed},
                                                 {"redirectAfterAccountLoginUrl", *sso_embed},
                                                 {"service", *sso_embed},
                                                 {"source", *sso_embed}};
  return service::SsoUrl(domain, "/sso/signin", url::EncodeForm(query));
}

// Builds a page request that carries the browser User-Agent. An empty `referer` leaves that header
// out, as for the first page, and a call without `body` passes nullopt on, as both GET requests
// do.
[[nodiscard]] errors::Result<http::Request> PageRequest(
    const std::string& method, const std::string& target, const std::string& referer,
    std::optional<std::string> body = std::nullopt) {
  auto request = http::NewRequest(method, target, std::move(body));
  if (!request) return request;
  request->Set("User-Agent", std::string(service::kBrowserUserAgent));
  if (!referer.empty()) request->Set("Referer", referer);
  return request;
}

}  // namespace

// The domain is stored as given, so one that cannot form an address shows up only when Login runs.
// `base` serves twice: the client keeps a copy for the later token requests, and HTTPClient gets
// its settings from it.
std::unique_ptr<Client> NewClient(const std::string& domain, const http::BaseSettings& base,
                                  const service::ConsumerSettings& consumer) {
  auto client = std::make_unique<Client>(base, consumer);
  client->Domain = domain;
  client->HTTPClient = std::make_unique<http::Client>(http::DefaultClientSettings(base));
  return client;
}

// Needs HTTPClient to be set, as NewClient does; the constructor alone leaves it null, and the
// first request goes through it. A sign-in that needs a second factor is a successful result, so a
// caller must check which alternative it holds.
errors::Result<LoginOutcome> Client::Login(const std::string& email, const std::string& password,
                                           std::ostream& progress) {
  Say(progress, "Logging in to Garmin Connect (" + Domain + ") using SSO flow...");
  Say(progress, "Initializing SSO session...");
  // Both addresses are formed before anything is sent; each failure is its own request's.
  auto embed_address = EmbedAddress(Domain);
  if (!embed_address) {
    return Fail(errors::Wrap("failed to create embed request", embed_address.error()));
  }
  auto signin_address = SigninAddress(Domain);
  if (!signin_address) {
    return Fail(errors::Wrap("failed to create signin request", signin_address.error()));
  }
  // These two names refer into the results above, which live until Login returns.
  const std::string& embed_url = *embed_address;
  const std::string& signin_url = *signin_address;

  auto embed = PageRequest("GET", embed_url, "");
  if (!embed) return Fail(errors::Wrap("failed to create embed request", embed.error()));
  // Only the cookies of this page count: a body that broke off while discarded costs nothing.
  if (auto r = HTTPClient->Do(*embed, http::Discard()); !r && !http::AsBrokenBody(r.error())) {
    return Fail(errors::Wrap("failed to initialize SSO", r.error()));
  }

  Say(progress, "Getting signin page...");
  // The Referer follows the walk: the embed page for this request, the sign-in page itself for the
  // POST.
  auto signin = PageRequest("GET", signin_url, embed_url);
  if (!signin) return Fail(errors::Wrap("failed to create signin request", signin.error()));
  auto page = HTTPClient->Do(*signin);
  if (!page) {
    // A body that broke off is a failure here, unlike for the embed page, because the token is
    // searched for in it; only the message differs from that of a failed request.
    return Fail(errors::Wrap(http::AsBrokenBody(page.error()) ? "failed to read signin response"
                                                              : "failed to get signin page",
                             page.error()));
  }
  const std::string csrf = extractCSRFToken(page->body);
  // Stops before the credentials are sent, since the form has to carry the token.
  if (csrf.empty()) return Fail(errors::New("failed to find CSRF token"));
  Say(progress, "Found CSRF token: " + Prefix(csrf));

  Say(progress, "Submitting login credentials...");
  const std::map<std::string, std::string> form{
      {"_csrf", csrf}, {"embed", "true"}, {"password", password}, {"username", email}};
  auto post = PageRequest("POST", signin_url, signin_url, url::EncodeForm(form));
  if (!post) return Fail(errors::Wrap("failed to create login request", post.error()));
  post->Set("Content-Type", std::string(url::kFormContentType));
  auto answer = HTTPClient->Do(*post);
  if (!answer) {
    return Fail(errors::Wrap(http::AsBrokenBody(answer.error()) ? "failed to read login response"
                                                                : "failed to submit login",
                             answer.error()));
  }

  // An answer without a title gives empty text, which passes neither test below and ends as a
  // failed login.
  const std::string title = extractTitle(answer->body);
  Say(progress, "Login response title: " + title);
  // Any title containing "MFA" in capitals counts. The test must stand before the "Success" one,
  // which would report such a title as unexpected. The ticket may be empty in this result, whereas
  // the success path below fails without one.
  if (title.find("MFA") != std::string::npos) {
    Say(progress, "MFA required - returning context for ResumeLogin");
    return LoginOutcome(MFAContext{signin_url, csrf, extractTicket(answer->body)});
  }
  if (title != "Success") return Fail(errors::New("login failed, unexpected title: " + title));

  Say(progress, "Extracting OAuth ticket...");
  const std::string ticket = extractTicket(answer->body);
  if (ticket.empty()) return Fail(errors::New("failed to find OAuth ticket"));
  Say(progress, "Found ticket: " + Prefix(ticket));

  // The token requests' own client (not HTTPClient), over the same base.
  http::Client tokens(http::DefaultClientSettings(base_));
  // The order is fixed: ExchangeToken takes the OAuth 1.0 token this call returns, with the same
  // consumer settings and client.
  auto oauth1 = oauth::GetOAuth1Token(Domain, ticket, consumer_, tokens);
  if (!oauth1) return Fail(errors::Wrap("failed to get OAuth1 token", oauth1.error()));
  Say(progress, "Got OAuth1 token");
  auto oauth2 = oauth::ExchangeToken(*oauth1, consumer_, tokens);
  if (!oauth2) return Fail(errors::Wrap("failed to exchange for OAuth2 token", oauth2.error()));
  Say(progress, "Got OAuth2 token: " + oauth2->TokenType);
  return LoginOutcome(std::move(*oauth2));
}

}  // namespace velto::sso
