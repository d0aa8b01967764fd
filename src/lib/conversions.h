// The library's values from the modules' values and back: errors, records and the client's
// signed-in state. The public records mirror those of types/ member for member, so each
// conversion is a copy.
#pragma once

#include "errors/error.h"
#include "types/activity.h"
#include "types/oauth1_token.h"
#include "types/oauth2_token.h"
#include "types/user_profile.h"
#include "velto/errors.h"
#include "velto/types.h"

namespace velto::lib {

// The error as the library shows it: each of the three kinds that are raised (APIError,
// AuthenticationError, IOError) as its public kind, with its cause converted likewise; any
// other failure by its text alone. Null stays null.
velto::Error ToPublic(const errors::Error& e);

// A status or result of the modules, its error converted.
inline Status ToPublic(const errors::Status& s) {
  if (s) return {};
  return std::unexpected(ToPublic(s.error()));
}

TimePoint ToPublic(const platform::json::TimePoint& t);
platform::json::TimePoint ToInner(const TimePoint& t);
UserProfile ToPublic(const types::UserProfile& p);
Activity ToPublic(const types::Activity& a);
velto::OAuth2Token ToPublic(const types::OAuth2Token& t);
types::OAuth2Token ToInner(const velto::OAuth2Token& t);

}  // namespace velto::lib
