/*
 * Gives library callers the account and settings found in the environment. LoadEnvironment reads
 * the settings once and derives the account from that same reading, so the two cannot disagree;
 * the first error ends it.
 */
#include <utility>

#include "credentials/credentials.h"
#include "lib/settings_conversions.h"
#include "velto/env_credentials.h"
#include "velto/environment.h"

namespace velto {
namespace {

Credentials ToPublic(credentials::Credentials c) {
  return {std::move(c.email), std::move(c.password), std::move(c.domain)};
}

}  // namespace

Result<Credentials> LoadEnvCredentials() {
  auto loaded = credentials::LoadEnvCredentials();
  if (!loaded) return std::unexpected(loaded.error());
  return ToPublic(std::move(*loaded));
}

Result<Environment> LoadEnvironment() {
  auto run = credentials::LoadEnvSettings();
  if (!run) return std::unexpected(run.error());
  auto account = credentials::CredentialsFrom(*run);
  if (!account) return std::unexpected(account.error());
  // Initializers run in order, and SettingsOf copies none of the members moved out, so the moves
  // take nothing it needs.
  return Environment{.credentials = ToPublic(std::move(*account)),
                     .settings = lib::SettingsOf(*run),
                     .trace_path = std::move(run->trace_path),
                     .ssl_key_log_file = std::move(run->network.ssl_key_log_file),
                     .from_env_file = std::move(run->from_env_file)};
}

}  // namespace velto
