/*
 * Builds a Client over the caller's base HTTP settings, adding a 30-second timeout, a cookie jar
 * and a redirect limit, and reduces the domain before storing it.
 */
#include <chrono>

#include "client/domain.h"
#include "client/service_client.h"
#include "errors/kinds.h"
#include "service/service_values.h"

namespace velto::client {
namespace {

// One exchange sends at most 10 requests: the caller's and 9 redirected ones.
errors::Status LimitRedirects(const platform::http::Request&,
                              const std::vector<platform::http::Request>& via) {
  // `via` holds the requests already made: with 9 a tenth still goes out, with 10 the next is
  // refused.
  if (via.size() >= 10) return errors::Fail(errors::MakeAPIError("Too many redirects"));
  return {};
}

}  // namespace

errors::Result<std::unique_ptr<Client>> NewClient(std::string domain,
                                                  const platform::http::BaseSettings& base) {
  if (domain.empty()) domain = service::kDefaultServiceDomain;
  platform::http::Settings settings;
  // Assigns only the base part of `settings`. It comes first so that the values set below win.
  static_cast<platform::http::BaseSettings&>(settings) = base;
  settings.timeout = std::chrono::seconds(30);
  settings.cookie_jar = true;
  settings.check_redirect = LimitRedirects;

  auto client = std::make_unique<Client>();
  client->Domain = ReduceDomain(domain);
  client->HTTPClient = std::make_unique<platform::http::Client>(std::move(settings));
  return client;
}

errors::Result<std::unique_ptr<Client>> NewClient(std::string domain) {
  return NewClient(std::move(domain), {});
}

}  // namespace velto::client
