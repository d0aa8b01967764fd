#include "platform/http/proxy_address.h"

#include "platform/http/proxy_credentials.h"

namespace velto::platform::http {

std::string HttpsProxyShown(const EnvLookup& env) {
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    const char* value = env(name);
    // Set but empty: libcurl looks no further and uses none.
    if (value != nullptr) return WithUserInfoHidden(value);
  }
  return "";
}

}  // namespace velto::platform::http
