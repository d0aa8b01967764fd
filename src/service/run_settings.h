// The settings of one run: every environment variable a run uses, read once after ".env" is
// loaded, into one value that the command line hands down. ReadRunSettings is the one place
// that reads the environment; everything below takes the value, or the piece of it it needs,
// so no two parts of a run can see the environment differently.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/http/network_settings.h"
#include "service/consumer_settings.h"

namespace velto::service {

struct RunSettings {
  std::string email;     // GARMIN_EMAIL; empty when unset
  std::string password;  // GARMIN_PASSWORD
  std::string domain;    // GARMIN_DOMAIN, or the default service domain when unset or empty
  // GARMIN_OAUTH_CONSUMER_URL, _KEY and _SECRET; each nullopt when unset.
  ConsumerSettings consumer;
  platform::http::NetworkSettings network;  // trust files and proxy variables
  std::string trace_path;                   // VELTO_TRACE; empty: no trace
  // The names the ".env" file set (the rest came from the environment as the run found it),
  // so that a trace can say where a value came from.
  std::set<std::string, std::less<>> from_env_file;
};

// The process environment as it is now, read into a RunSettings; `from_env_file` is passed
// through as the names the ".env" file set.
[[nodiscard]] RunSettings ReadRunSettings(std::set<std::string, std::less<>> from_env_file = {});

}  // namespace velto::service
