// What a run of velto reads from ".env" and the process environment, read once and all at one
// time, so that no two parts of a run can see the environment differently.
//
//   auto environment = velto::LoadEnvironment();
//   if (!environment) return Fail(environment.error());
//   auto client = velto::NewClient(environment->credentials.domain, environment->settings);
//
// LoadEnvironment fills the environment from ".env" as LoadEnvCredentials does
// (env_credentials.h) and then reads every variable a run uses: the credentials, the settings
// as EnvironmentSettings has them (settings.h), the trace's path, and which of them ".env" set,
// for a trace's opening lines (trace.h).
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "velto/env_credentials.h"
#include "velto/errors.h"
#include "velto/settings.h"

namespace velto {

struct Environment {
  Credentials credentials{};  // GARMIN_EMAIL, GARMIN_PASSWORD, GARMIN_DOMAIN
  Settings settings{};        // trust, proxy and consumer variables; no progress, trace or deadline
  std::string trace_path{};   // VELTO_TRACE; empty: no trace
  std::optional<std::string> ssl_key_log_file{};  // SSLKEYLOGFILE, which libcurl honours itself
  // The names ".env" set; every other value came from the environment as the run found it.
  std::set<std::string, std::less<>> from_env_file{};
};

// The errors of LoadEnvCredentials, with the same texts.
[[nodiscard]] Result<Environment> LoadEnvironment();

}  // namespace velto
