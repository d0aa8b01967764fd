// The library's settings from and to the run's settings of the modules: what a caller gives
// (velto::Settings, velto::Environment) becomes the pieces each module takes, and the run's
// one reading of the environment (service::RunSettings) becomes what a caller is given.
#pragma once

#include "platform/http/base_settings.h"
#include "service/consumer_settings.h"
#include "service/run_settings.h"
#include "velto/environment.h"
#include "velto/settings.h"

namespace velto::lib {

// The trust files and proxy variables of `settings`.
platform::http::NetworkSettings NetworkOf(const Settings& settings);
service::ConsumerSettings ConsumerOf(const Settings& settings);
// The trust, proxy and consumer settings of `run`, the rest as Settings{} has it.
Settings SettingsOf(const service::RunSettings& run);
// The run's settings that `environment` holds.
service::RunSettings RunSettingsOf(const Environment& environment);

}  // namespace velto::lib
