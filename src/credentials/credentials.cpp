/*
 * Loads the .env file into the environment, has the run's settings read, and takes the account's
 * credentials out of them, stopping at the first failure.
 */
#include "credentials/credentials.h"

#include <utility>

#include "credentials/env_file.h"

namespace velto::credentials {

errors::Result<service::RunSettings> LoadEnvSettings() {
  auto loaded = LoadEnvFile(kEnvFile);
  if (!loaded) return errors::Fail(errors::Wrap("error loading .env file", loaded.error()));
  return service::ReadRunSettings(std::move(*loaded));
}

errors::Result<Credentials> CredentialsFrom(const service::RunSettings& settings) {
  // Checked before the password, so when both are missing only the e-mail is reported. An empty
  // domain passes through unchecked.
  if (settings.email.empty()) {
    return errors::Fail(errors::New("GARMIN_EMAIL not found in .env file"));
  }
  if (settings.password.empty()) {
    return errors::Fail(errors::New("GARMIN_PASSWORD not found in .env file"));
  }
  return Credentials{settings.email, settings.password, settings.domain};
}

errors::Result<Credentials> LoadEnvCredentials() {
  auto settings = LoadEnvSettings();
  if (!settings) return errors::Fail(settings.error());
  return CredentialsFrom(*settings);
}

}  // namespace velto::credentials
