// The OAuth 2.0 bearer token that the token exchange yields.
//
// CreatedAt and ExpiresAt are read under their own member names, "CreatedAt" and "ExpiresAt", as
// RFC 3339 date-time texts (null leaves them at the zero time); they are time points of the
// same kind as GarminTime. The exchange sets ExpiresAt from ExpiresIn itself. Every other member
// starts at its zero value.
#pragma once

#include <cstdint>
#include <string>

#include "platform/json/field_table.h"

namespace velto::types {

struct OAuth2Token {
  std::string AccessToken;
  std::string TokenType;
  std::int64_t ExpiresIn = 0;  // seconds, counted from the exchange
  std::string RefreshToken;
  std::string Scope;
  platform::json::TimePoint CreatedAt;
  platform::json::TimePoint ExpiresAt;

  friend bool operator==(const OAuth2Token&, const OAuth2Token&) = default;
};

inline constexpr platform::json::Field kOAuth2TokenFields[] = {
    platform::json::Bind<&OAuth2Token::AccessToken>("access_token"),
    platform::json::Bind<&OAuth2Token::TokenType>("token_type"),
    platform::json::Bind<&OAuth2Token::ExpiresIn>("expires_in"),
    platform::json::Bind<&OAuth2Token::RefreshToken>("refresh_token"),
    platform::json::Bind<&OAuth2Token::Scope>("scope"),
    platform::json::BindTime<&OAuth2Token::CreatedAt, platform::json::Kind::kRfc3339Time>(
        "CreatedAt"),
    platform::json::BindTime<&OAuth2Token::ExpiresAt, platform::json::Kind::kRfc3339Time>(
        "ExpiresAt"),
};
inline constexpr platform::json::Table kOAuth2TokenTable{"OAuth2Token", kOAuth2TokenFields};
constexpr const platform::json::Table& JsonTable(const OAuth2Token*) { return kOAuth2TokenTable; }

}  // namespace velto::types
