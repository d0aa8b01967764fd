/*
 * Gathers the run's settings from the process environment into one value. Email, password, domain
 * and trace path treat an unset variable as empty text, while the consumer and certificate
 * settings keep the two apart as optionals.
 */
#include "service/run_settings.h"

#include <cstdlib>
#include <utility>

#include "service/service_domain.h"

namespace velto::service {
namespace {

std::optional<std::string> Variable(const char* name) {
  // The text is copied at once, because a later change to the environment may invalidate getenv's
  // pointer.
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

RunSettings ReadRunSettings(std::set<std::string, std::less<>> from_env_file) {
  RunSettings settings;
  settings.email = Variable("GARMIN_EMAIL").value_or("");
  settings.password = Variable("GARMIN_PASSWORD").value_or("");
  settings.domain = DomainOrDefault(Variable("GARMIN_DOMAIN").value_or(""));
  settings.consumer.url = Variable("GARMIN_OAUTH_CONSUMER_URL");
  settings.consumer.key = Variable("GARMIN_OAUTH_CONSUMER_KEY");
  settings.consumer.secret = Variable("GARMIN_OAUTH_CONSUMER_SECRET");
  settings.network.ssl_cert_file = Variable("SSL_CERT_FILE");
  settings.network.ssl_cert_dir = Variable("SSL_CERT_DIR");
  // Only variables that are set enter the map; one set to empty text is still entered, with an
  // empty value.
  for (const char* name : platform::http::kProxyVariableNames) {
    if (auto value = Variable(name)) settings.network.proxy_variables.emplace(name, *value);
  }
  settings.network.ssl_key_log_file = Variable("SSLKEYLOGFILE");
  settings.trace_path = Variable("VELTO_TRACE").value_or("");
  settings.from_env_file = std::move(from_env_file);
  return settings;
}

}  // namespace velto::service
