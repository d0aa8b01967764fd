// The account credentials of a run, and the run's settings they are read with.
//
// LoadEnvSettings fills the process environment from ".env" in the working directory (never
// overriding what is set) and reads the run's settings from it once (service/run_settings.h).
// CredentialsFrom takes GARMIN_EMAIL, GARMIN_PASSWORD and GARMIN_DOMAIN out of them;
// LoadEnvCredentials is the two in one. An empty variable counts as missing; an empty domain
// gives the default service domain.
#pragma once

#include <string>

#include "errors/error.h"
#include "service/run_settings.h"

namespace velto::credentials {

// The file LoadEnvSettings loads, in the working directory.
inline constexpr char kEnvFile[] = ".env";

struct Credentials {
  std::string email;
  std::string password;
  std::string domain;
};

// Errors: "error loading .env file: %w" around the load failure.
[[nodiscard]] errors::Result<service::RunSettings> LoadEnvSettings();

// Errors: "GARMIN_EMAIL not found in .env file", "GARMIN_PASSWORD not found in .env file".
[[nodiscard]] errors::Result<Credentials> CredentialsFrom(const service::RunSettings& settings);

// LoadEnvSettings, then CredentialsFrom; the errors of either.
[[nodiscard]] errors::Result<Credentials> LoadEnvCredentials();

}  // namespace velto::credentials
