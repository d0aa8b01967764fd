/*
 * Translates between the flat settings a caller sees and the groups the modules take.
 * RunSettingsOf reuses NetworkOf and ConsumerOf, and SettingsOf goes the other way, so a new
 * trust, proxy or consumer setting must be added in both directions or it is silently lost.
 */
#include <utility>

#include "lib/settings_conversions.h"
#include "service/run_settings.h"
#include "velto/settings.h"

namespace velto {
namespace lib {

platform::http::NetworkSettings NetworkOf(const Settings& settings) {
  platform::http::NetworkSettings network;
  network.ssl_cert_file = settings.ssl_cert_file;
  network.ssl_cert_dir = settings.ssl_cert_dir;
  network.proxy_variables = settings.proxy_variables;
  return network;
}

service::ConsumerSettings ConsumerOf(const Settings& settings) {
  // Filled by position: URL, key, secret.
  return {settings.consumer_url, settings.consumer_key, settings.consumer_secret};
}

Settings SettingsOf(const service::RunSettings& run) {
  return {.ssl_cert_file = run.network.ssl_cert_file,
          .ssl_cert_dir = run.network.ssl_cert_dir,
          .proxy_variables = run.network.proxy_variables,
          .consumer_url = run.consumer.url,
          .consumer_key = run.consumer.key,
          .consumer_secret = run.consumer.secret};
}

service::RunSettings RunSettingsOf(const Environment& environment) {
  service::RunSettings run;
  run.email = environment.credentials.email;
  run.password = environment.credentials.password;
  run.domain = environment.credentials.domain;
  run.consumer = ConsumerOf(environment.settings);
  run.network = NetworkOf(environment.settings);
  // Must come after the assignment of the whole network group, which would reset it; the path sits
  // in Environment, outside the Settings that NetworkOf reads.
  run.network.ssl_key_log_file = environment.ssl_key_log_file;
  run.trace_path = environment.trace_path;
  run.from_env_file = environment.from_env_file;
  return run;
}

}  // namespace lib

Settings EnvironmentSettings() { return lib::SettingsOf(service::ReadRunSettings()); }

}  // namespace velto
