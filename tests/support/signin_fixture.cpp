/*
 * Walks the sandbox's sign-in page by hand to obtain CSRF tokens and service tickets. ObtainTicket
 * first has FreshCsrfToken fetch the page, then posts the token and the account's credentials to
 * the same address. Both results are read from the sandbox's own records, not parsed out of the
 * pages. A request that fails throws, which ends the test at that point.
 */
#include "tests/support/signin_fixture.h"

#include <map>
#include <stdexcept>

#include "platform/http/default_client.h"
#include "platform/http/http_client.h"
#include "platform/url/form.h"

namespace velto::test_support {

void SignInTest::TearDown() {
  // The client goes first, while the sandbox it talks to still exists; the base version then
  // destroys the sandbox.
  tokens_.reset();
  SandboxTest::TearDown();
}

service::ConsumerSettings SignInTest::consumer() {
  const auto& config = sandbox().config();
  return {sandbox().ConsumerURL(), config.consumer_key, config.consumer_secret};
}

namespace {

constexpr const char* kBrowser =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36";

}  // namespace

std::string SignInTest::SigninURL() {
  const std::string sso = "https://sso." + sandbox().Domain() + "/sso/embed";
  // std::map iterates in key order, so the fields do not depend on the order written here.
  const std::map<std::string, std::string> query{{"embedWidget", "true"},
                                                 {"gauthHost", sso},
                                                 {"id", "gauth-widget"},
                                                 {"redirectAfterAccountCreationUrl", sso},
                                                 {"redirectAfterAccountLoginUrl", sso},
                                                 {"service", sso},
                                                 {"source", sso}};
  return sandbox().URL("sso", "/sso/signin?" + platform::url::EncodeForm(query));
}

std::string SignInTest::FreshCsrfToken() {
  auto page = platform::http::NewRequest("GET", SigninURL());
  page->Set("User-Agent", kBrowser);
  if (!platform::http::Client(sandbox_settings()).Do(*page))
    throw std::runtime_error("sign-in page not reached");
  return sandbox().LastCsrfToken();
}

platform::http::Client& SignInTest::Tokens() {
  if (!tokens_) {
    // Created at first use, when SetUp has already put the sandbox's CA into base(). Later calls
    // in the same test share this client.
    tokens_ =
        std::make_unique<platform::http::Client>(platform::http::DefaultClientSettings(base()));
  }
  return *tokens_;
}

std::string SignInTest::ObtainTicket() {
  const auto& account = sandbox().config().account;
  // Building the form already fetches the page, so the GET comes before the POST below.
  const std::map<std::string, std::string> form{{"_csrf", FreshCsrfToken()},
                                                {"embed", "true"},
                                                {"password", account.password},
                                                {"username", account.email}};
  auto post = platform::http::NewRequest("POST", SigninURL(), platform::url::EncodeForm(form));
  post->Set("User-Agent", kBrowser);
  post->Set("Referer", SigninURL());
  post->Set("Content-Type", std::string(platform::url::kFormContentType));
  // The list is checked after the POST has run, since back() on an empty one would be undefined.
  if (!platform::http::Client(sandbox_settings()).Do(*post) || sandbox().IssuedTickets().empty()) {
    throw std::runtime_error("no ticket issued");
  }
  return sandbox().IssuedTickets().back();
}

}  // namespace velto::test_support
