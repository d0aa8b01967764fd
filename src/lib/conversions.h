// The library's records from the modules' records and back. The public records mirror those of
// types/ member for member, so each conversion is a copy. (Errors need none: the modules'
// error kinds are the library's, errors/kinds.h.)
#pragma once

#include "types/activity.h"
#include "types/oauth1_token.h"
#include "types/oauth2_token.h"
#include "types/user_profile.h"
#include "velto/types.h"

namespace velto::lib {

TimePoint ToPublic(const platform::json::TimePoint& t);
platform::json::TimePoint ToInner(const TimePoint& t);
UserProfile ToPublic(const types::UserProfile& p);
Activity ToPublic(const types::Activity& a);
velto::OAuth2Token ToPublic(const types::OAuth2Token& t);
types::OAuth2Token ToInner(const velto::OAuth2Token& t);

}  // namespace velto::lib
