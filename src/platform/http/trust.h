// The certificates TLS trusts, chosen for every exchange.
//
// SSL_CERT_FILE replaces libcurl's default bundle file, SSL_CERT_DIR its default folder, each
// only its own default. A file or folder the user named must exist: one that does not fails
// the exchange before it begins, naming it. A default that does not exist is passed over (a
// default folder without a single certificate name in it counts as missing). With no store
// left at all, the default bundle file is still set, so libcurl's error names what is missing.
#pragma once

#include <curl/curl.h>

#include <string>

#include "errors/error.h"
#include "platform/http/base_settings.h"

namespace velto::platform::http {

// A bundle file and a folder of certificates by hashed name; empty: none.
struct TrustPaths {
  std::string file;
  std::string dir;
};

// What to trust, given libcurl's defaults and the two variables (null or empty: not set).
[[nodiscard]] errors::Result<TrustPaths> ChooseTrust(const TrustPaths& defaults,
                                                     const char* cert_file, const char* cert_dir);

// Sets the choice for SSL_CERT_FILE and SSL_CERT_DIR as they are now on `easy`, whose
// libcurl defaults are read the first time; the options are checked as `base` says.
[[nodiscard]] errors::Status SetTrust(CURL* easy, const BaseSettings& base);

}  // namespace velto::platform::http
