#include "credentials/credentials.h"

#include <cstdlib>

#include "credentials/env_file.h"
#include "service/service_domain.h"

namespace velto::credentials {
namespace {

constexpr char kEnvFile[] = ".env";

std::string Getenv(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

errors::Result<Credentials> LoadEnvCredentials() {
  if (auto loaded = LoadEnvFile(kEnvFile); !loaded) {
    return errors::Fail(errors::Wrap("error loading .env file: %w", loaded.error()));
  }
  Credentials credentials{Getenv("GARMIN_EMAIL"), Getenv("GARMIN_PASSWORD"),
                          service::DomainOrDefault(Getenv("GARMIN_DOMAIN"))};
  if (credentials.email.empty()) {
    return errors::Fail(errors::New("GARMIN_EMAIL not found in .env file"));
  }
  if (credentials.password.empty()) {
    return errors::Fail(errors::New("GARMIN_PASSWORD not found in .env file"));
  }
  return credentials;
}

}  // namespace velto::credentials
