// What a sign-in through the SSO pages hands back when it does not fail: the OAuth 2.0 token,
// or, when the service asks for a second factor, what a continued sign-in would need.
#pragma once

#include <string>
#include <variant>

#include "types/oauth2_token.h"

namespace velto::sso {

// What a sign-in that needs a second factor hands back.
struct MFAContext {
  std::string SigninURL;  // the sign-in URL, query included, the credentials went to
  std::string CSRFToken;  // the token sent with them
  std::string Ticket;     // the ticket in the answer; empty when none was found
};

// The token, or the context of a second factor: always exactly one.
using LoginOutcome = std::variant<types::OAuth2Token, MFAContext>;

}  // namespace velto::sso
