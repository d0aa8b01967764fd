#include "service/process_client.h"

#include "platform/http/default_client.h"
#include "service/run_settings.h"

namespace velto::service {

platform::http::Client& DefaultClient() {
  // Never destroyed: it may be used until the process ends.
  static platform::http::Client* const client = [] {
    platform::http::BaseSettings base;
    base.network = ReadRunSettings().network;
    return new platform::http::Client(platform::http::DefaultClientSettings(base));
  }();
  return *client;
}

}  // namespace velto::service
