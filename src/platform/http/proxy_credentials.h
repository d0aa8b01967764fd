// Keeps a proxy's credentials off the screen. libcurl's error texts may quote a proxy variable
// as it stands ("Unsupported proxy syntax in 'http://u:secret@[bad'"); every text that leaves
// the HTTP layer passes through HideProxyCredentials first. The user-info is replaced by the
// marker kHidden, not dropped, so that an address still shows that it had credentials
// ("http://<hidden>@[bad"): one whose password holds an unencoded "@" or "#" could otherwise
// look valid once they are gone.
#pragma once

#include <string>
#include <string_view>

#include "platform/http/network_settings.h"

namespace velto::platform::http {

// `value` with its user-info shown as kHidden: from just after "://" (or from the start, when
// there is no "://") up to the last "@", which stays. Works on the text as it is, so a value
// that does not parse as a URL loses its credentials too; one without "@" is returned unchanged.
std::string WithUserInfoHidden(std::string_view value);

// `text` with every proxy variable's value of `network` (http_proxy, https_proxy, all_proxy,
// no_proxy and their upper-case forms) shown WithUserInfoHidden, and any other copy of such a
// user-info shown as kHidden too.
std::string HideProxyCredentials(std::string text, const NetworkSettings& network);

}  // namespace velto::platform::http
