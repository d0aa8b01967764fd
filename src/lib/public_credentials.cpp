#include "credentials/credentials.h"
#include "velto/env_credentials.h"

namespace velto {

Result<Credentials> LoadEnvCredentials() {
  auto loaded = credentials::LoadEnvCredentials();
  if (!loaded) return std::unexpected(loaded.error());
  return Credentials{std::move(loaded->email), std::move(loaded->password),
                     std::move(loaded->domain)};
}

}  // namespace velto
