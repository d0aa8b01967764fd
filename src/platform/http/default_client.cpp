/*
 * Assigns the base part whole, then the timeout, leaving the other settings at their defaults.
 */
#include "platform/http/default_client.h"

namespace velto::platform::http {

Settings DefaultClientSettings(const BaseSettings& base) {
  Settings settings;
  static_cast<BaseSettings&>(settings) = base;
  settings.timeout = kDefaultTimeout;
  return settings;
}

}  // namespace velto::platform::http
