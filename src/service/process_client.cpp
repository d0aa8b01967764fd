#include "service/process_client.h"

#include "platform/http/default_client.h"

namespace velto::service {

platform::http::Client& DefaultClient() {
  // Never destroyed: it may be used until the process ends.
  static platform::http::Client* const client =
      new platform::http::Client(platform::http::DefaultClientSettings({}));
  return *client;
}

}  // namespace velto::service
