#include "service/run_settings.h"
#include "velto/settings.h"

namespace velto {

Settings EnvironmentSettings() {
  auto network = service::ReadRunSettings().network;
  return {.ssl_cert_file = std::move(network.ssl_cert_file),
          .ssl_cert_dir = std::move(network.ssl_cert_dir),
          .proxy_variables = std::move(network.proxy_variables)};
}

}  // namespace velto
