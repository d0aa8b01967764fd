#include "platform/http/default_client.h"

namespace velto::platform::http {

Settings DefaultClientSettings(const BaseSettings& base) {
  Settings settings;
  static_cast<BaseSettings&>(settings) = base;
  settings.timeout = kDefaultTimeout;
  return settings;
}

Client& DefaultClient() {
  // Never destroyed: it may be used until the process ends.
  static Client* const client = new Client(DefaultClientSettings({}));
  return *client;
}

}  // namespace velto::platform::http
