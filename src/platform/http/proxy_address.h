// The proxy an https request goes through, as libcurl picks it from the run's proxy variables,
// in the form an error may show: for naming the proxy when its own certificate fails.
#pragma once

#include <string>

#include "platform/http/network_settings.h"

namespace velto::platform::http {

// The address of https_proxy, else HTTPS_PROXY, else all_proxy, else ALL_PROXY (libcurl's
// order for an https address: the first one set wins, even when empty), with any user-info
// shown as "<hidden>" ("https://<hidden>@127.0.0.1:3128"); empty when none is used.
std::string HttpsProxyShown(const NetworkSettings& network);

}  // namespace velto::platform::http
