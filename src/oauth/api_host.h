// The API host of a service domain: "connectapi." + domain.
#pragma once

#include <string>

#include "platform/settings.h"

namespace velto::oauth {

inline std::string ApiHost(const std::string& domain) {
  return std::string(platform::settings::kApiHostLabel) + "." + domain;
}

inline std::string SsoHost(const std::string& domain) {
  return std::string(platform::settings::kSsoHostLabel) + "." + domain;
}

}  // namespace velto::oauth
