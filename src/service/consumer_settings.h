// The settings of the OAuth consumer credentials that sign a sign-in's token requests: the
// address of a document that holds them, and the key and secret to use when there is none or
// it fails (GARMIN_OAUTH_CONSUMER_URL, _KEY and _SECRET). The run's reader fills them
// (run_settings.h); the sign-in hands them down to the consumer loader
// (utils/consumer_credentials.h), which reads them at the process's first sign-in.
#pragma once

#include <optional>
#include <string>

namespace velto::service {

struct ConsumerSettings {
  std::optional<std::string> url;     // unset or empty: no document is fetched
  std::optional<std::string> key;     // unset or empty: the built-in placeholder
  std::optional<std::string> secret;  // likewise
};

}  // namespace velto::service
