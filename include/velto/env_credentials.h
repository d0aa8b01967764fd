// The account credentials, from the environment and a ".env" file.
//
// LoadEnvCredentials fills the process environment from ".env" in the working directory (a
// variable already set keeps its value, even an empty one) and reads GARMIN_EMAIL,
// GARMIN_PASSWORD and GARMIN_DOMAIN from it. An empty variable counts as missing; an empty
// domain gives "garmin.com". A malformed file sets nothing.
#pragma once

#include <string>

#include "velto/errors.h"

namespace velto {

struct Credentials {
  std::string email;
  std::string password;  // a secret
  std::string domain;
};

// Errors: "error loading .env file: <reason>" (no file, or a malformed one: the reason names
// the fault), "GARMIN_EMAIL not found in .env file", "GARMIN_PASSWORD not found in .env file".
[[nodiscard]] Result<Credentials> LoadEnvCredentials();

}  // namespace velto
