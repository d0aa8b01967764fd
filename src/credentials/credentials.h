// The account credentials of a run.
//
// LoadEnvCredentials fills the process environment from ".env" in the working directory (never
// overriding what is set) and reads GARMIN_EMAIL, GARMIN_PASSWORD and GARMIN_DOMAIN from it.
// An empty variable counts as missing; an empty domain gives the default service domain.
#pragma once

#include <string>

#include "errors/error.h"

namespace velto::credentials {

struct Credentials {
  std::string email;
  std::string password;
  std::string domain;
};

// Errors: "error loading .env file: %w" around the load failure,
// "GARMIN_EMAIL not found in .env file", "GARMIN_PASSWORD not found in .env file".
[[nodiscard]] errors::Result<Credentials> LoadEnvCredentials();

}  // namespace velto::credentials
