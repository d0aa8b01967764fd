#include "tests/support/signin_fixture.h"

#include <map>
#include <stdexcept>

#include "platform/http/client.h"
#include "platform/url/form.h"

namespace velto::test_support {

void SignInTest::SetUp() {
  SandboxTest::SetUp();
  const auto& config = sandbox().config();
  settings_.push_back(
      std::make_unique<ScopedEnv>("GARMIN_OAUTH_CONSUMER_URL", sandbox().ConsumerURL()));
  settings_.push_back(
      std::make_unique<ScopedEnv>("GARMIN_OAUTH_CONSUMER_KEY", config.consumer_key));
  settings_.push_back(
      std::make_unique<ScopedEnv>("GARMIN_OAUTH_CONSUMER_SECRET", config.consumer_secret));
}

void SignInTest::TearDown() {
  settings_.clear();
  SandboxTest::TearDown();
}

std::string SignInTest::ObtainTicket() {
  namespace http = platform::http;
  const std::string sso = "https://sso." + sandbox().Domain() + "/sso/embed";
  const std::map<std::string, std::string> query{{"embedWidget", "true"},
                                                 {"gauthHost", sso},
                                                 {"id", "gauth-widget"},
                                                 {"redirectAfterAccountCreationUrl", sso},
                                                 {"redirectAfterAccountLoginUrl", sso},
                                                 {"service", sso},
                                                 {"source", sso}};
  const std::string signin =
      sandbox().URL("sso", "/sso/signin?" + platform::url::EncodeForm(query));
  http::Client client;
  auto page = http::NewRequest("GET", signin);
  page->Set("User-Agent", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36");
  if (!client.Do(*page)) throw std::runtime_error("sign-in page not reached");
  const auto& account = sandbox().config().account;
  const std::map<std::string, std::string> form{{"_csrf", sandbox().LastCsrfToken()},
                                                {"embed", "true"},
                                                {"password", account.password},
                                                {"username", account.email}};
  auto post = http::NewRequest("POST", signin, platform::url::EncodeForm(form));
  post->headers = page->headers;
  post->Set("Referer", signin);
  post->Set("Content-Type", "application/x-www-form-urlencoded");
  if (!client.Do(*post) || sandbox().IssuedTickets().empty()) {
    throw std::runtime_error("no ticket issued");
  }
  return sandbox().IssuedTickets().back();
}

}  // namespace velto::test_support
