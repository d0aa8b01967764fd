// The service's fixed values: its default domain, its host labels and the texts Velto
// identifies itself with. Settings that have no safe built-in value are read from the
// environment where used.
#pragma once

#include <string_view>

namespace velto::service {

inline constexpr std::string_view kDefaultServiceDomain = "garmin.com";
inline constexpr std::string_view kSsoHostLabel = "sso";
inline constexpr std::string_view kApiHostLabel = "connectapi";

// User-Agent of the API and OAuth requests.
inline constexpr std::string_view kAppUserAgent = "com.garmin.android.apps.connectmobile";
// User-Agent of the SSO page requests.
inline constexpr std::string_view kBrowserUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36";

}  // namespace velto::service
