#include "platform/http/proxy_address.h"

#include "platform/http/proxy_credentials.h"

namespace velto::platform::http {

std::string HttpsProxyShown(const NetworkSettings& network) {
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    const auto found = network.proxy_variables.find(name);
    // Set but empty: libcurl looks no further and uses none.
    if (found != network.proxy_variables.end()) return WithUserInfoHidden(found->second);
  }
  return "";
}

}  // namespace velto::platform::http
