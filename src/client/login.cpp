/*
 * Signs in through SSO, turns the token into the Authorization value and then requests the profile
 * with it to learn the user name. State is stored step by step: when the profile request fails,
 * the new token stays and Username keeps its earlier value.
 */
#include "client/domain.h"
#include "client/service_client.h"
#include "errors/kinds.h"
#include "sso/sso_client.h"

namespace velto::client {

errors::Status Client::Login(const std::string& email, const std::string& password,
                             std::ostream& progress) {
  auto sso = sso::NewClient(ReduceDomain(Domain), HTTPClient->settings());
  auto outcome = sso->Login(email, password, progress);
  if (!outcome) {
    return errors::Fail(errors::MakeAuthenticationError("SSO login failed", outcome.error()));
  }
  if (outcome->mfa) {
    return errors::Fail(errors::MakeAuthenticationError("MFA required - not implemented yet"));
  }
  OAuth2Token = outcome->token;
  // Must be set before GetUserProfile, which sends it.
  AuthToken = OAuth2Token->TokenType + " " + OAuth2Token->AccessToken;
  auto profile = GetUserProfile();
  if (!profile) {
    return errors::Fail(
        errors::MakeAuthenticationError("Failed to get user profile after login", profile.error()));
  }
  Username = profile->UserName;
  return {};
}

}  // namespace velto::client
