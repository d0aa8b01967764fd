// SignInTest: a SandboxTest for the sign-in chain. consumer() points at the sandbox (its
// document, and as fallback its key and secret, so the process-wide consumer cache holds the
// sandbox's credentials whichever way it was filled), and ObtainTicket() walks the SSO
// pages by hand to get a token or ticket the sandbox issued. SignInCapturing() signs a client
// in with the account's credentials and keeps what it printed.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "service/consumer_settings.h"
#include "tests/support/sandbox_fixture.h"

namespace velto::test_support {

class SignInTest : public SandboxTest {
 protected:
  void TearDown() override;

  // The consumer settings of the sandbox, for every sign-in of a test.
  service::ConsumerSettings consumer();

  // The sign-in page's address, query included, as a client forms it.
  std::string SigninURL();
  // A CSRF token the sandbox issued and nobody used yet.
  std::string FreshCsrfToken();
  // A fresh service ticket, obtained with the account's credentials.
  std::string ObtainTicket();
  // A client of the default settings over base(), for the token and consumer requests.
  platform::http::Client& Tokens();
  // Signs `client` (an SSO or a service client) in with the account's credentials; the
  // progress lines it wrote land in `progress` when given. What Login returned.
  template <class SignInClient>
  [[nodiscard]] auto SignInCapturing(SignInClient& client, std::string* progress = nullptr) {
    const auto& account = sandbox().config().account;
    std::ostringstream out;
    auto outcome = client.Login(account.email, account.password, out);
    if (progress != nullptr) *progress = out.str();
    return outcome;
  }

 private:
  std::unique_ptr<platform::http::Client> tokens_;
};

}  // namespace velto::test_support
