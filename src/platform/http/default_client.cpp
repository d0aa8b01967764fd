#include "platform/http/default_client.h"

namespace velto::platform::http {

Client& DefaultClient() {
  // Never destroyed: it may be used until the process ends.
  static Client* const client = [] {
    Settings settings;
    settings.timeout = std::chrono::seconds(30);
    return new Client(std::move(settings));
  }();
  return *client;
}

}  // namespace velto::platform::http
