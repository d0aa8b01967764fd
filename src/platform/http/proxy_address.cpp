#include "platform/http/proxy_address.h"

namespace velto::platform::http {

std::string HttpsProxyShown(const EnvLookup& env) {
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    const char* value = env(name);
    if (value == nullptr) continue;
    std::string shown(value);  // set but empty: libcurl looks no further and uses none
    const std::size_t scheme = shown.find("://");
    const std::size_t begin = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t at = shown.rfind('@');
    if (at != std::string::npos && at >= begin) shown.replace(begin, at - begin, "<hidden>");
    return shown;
  }
  return "";
}

}  // namespace velto::platform::http
