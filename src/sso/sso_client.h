// The SSO sign-in: a walk through the service's single-sign-on pages in their embedded-widget
// form that ends in a service ticket, turned into an OAuth 1.0 and then an OAuth 2.0 token.
//
// One Client serves one sign-in. Its HTTP client has the default 30-second bound per request,
// no cookie jar (nothing travels from one page to the next but the headers below) and the
// default redirect rules; the token requests go through a client of the default settings over
// the same base (platform/http/default_client.h), signed with the consumer credentials its
// consumer settings settle. Progress lines go to the stream the caller
// gives, each flushed as it is written; the access token is never printed.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "errors/error.h"
#include "platform/http/base_settings.h"
#include "platform/http/http_client.h"
#include "service/consumer_settings.h"
#include "sso/login_outcome.h"

namespace velto::sso {

class Client {
 public:
  explicit Client(const platform::http::BaseSettings& base = {},
                  service::ConsumerSettings consumer = {})
      : base_(base), consumer_(std::move(consumer)) {}

  std::string Domain;  // a host name (with port); the SSO host is "sso." + Domain
  std::unique_ptr<platform::http::Client> HTTPClient;

  // Signs in, writing its progress lines to `progress`; a failure is a plain error with the
  // message of the failing step.
  [[nodiscard]] errors::Result<LoginOutcome> Login(const std::string& email,
                                                   const std::string& password,
                                                   std::ostream& progress);

 private:
  platform::http::BaseSettings base_;   // what the token requests' client is built over
  service::ConsumerSettings consumer_;  // what the token requests are signed with
};

// A client for `domain` whose HTTP clients are built over `base` and whose token requests are
// signed with the consumer credentials `consumer` settles.
std::unique_ptr<Client> NewClient(const std::string& domain,
                                  const platform::http::BaseSettings& base = {},
                                  const service::ConsumerSettings& consumer = {});

}  // namespace velto::sso
