// The OAuth 1.0 token and secret obtained for a service ticket, the MFA token the service may
// issue with them, and the service domain they were obtained for.
//
// The token is built from a form-encoded answer. Its JSON form, in the table below, is declared
// for completeness: nothing in this system reads or writes it as JSON.
#pragma once

#include <string>

#include "platform/json/field_table.h"

namespace velto::types {

struct OAuth1Token {
  std::string OAuthToken;
  std::string OAuthTokenSecret;
  std::string MFAToken;  // may be empty
  std::string Domain;

  friend bool operator==(const OAuth1Token&, const OAuth1Token&) = default;
};

inline constexpr platform::json::Field kOAuth1TokenFields[] = {
    platform::json::Bind<&OAuth1Token::OAuthToken>("oauth_token"),
    platform::json::Bind<&OAuth1Token::OAuthTokenSecret>("oauth_token_secret"),
    platform::json::Bind<&OAuth1Token::MFAToken>("mfa_token"),
    platform::json::Bind<&OAuth1Token::Domain>("domain"),
};
inline constexpr platform::json::Table kOAuth1TokenTable{"OAuth1Token", kOAuth1TokenFields};
constexpr const platform::json::Table& JsonTable(const OAuth1Token*) { return kOAuth1TokenTable; }

}  // namespace velto::types
