// The environment variables the HTTP layer decides by, read once per run (the run's settings,
// service/run_settings.h) and handed in with the base of every client (base_settings.h), so
// that the trust choice, the proxy and the errors of one run are decided from the same values.
// Nothing in this layer reads the environment itself.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace velto::platform::http {

// The environment variables the HTTP layer decides by, read once per run.
struct NetworkSettings {
  std::optional<std::string> ssl_cert_file;  // SSL_CERT_FILE; nullopt when unset
  std::optional<std::string> ssl_cert_dir;   // SSL_CERT_DIR
  // The proxy variables that are set (even to empty text), by name: http_proxy, HTTP_PROXY,
  // https_proxy, HTTPS_PROXY, all_proxy, ALL_PROXY, no_proxy, NO_PROXY.
  std::map<std::string, std::string, std::less<>> proxy_variables;
  std::optional<std::string> ssl_key_log_file;  // SSLKEYLOGFILE (libcurl honours it)
};

// The names NetworkSettings::proxy_variables may hold, in the order above.
inline constexpr const char* kProxyVariableNames[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                                      "HTTPS_PROXY", "all_proxy",  "ALL_PROXY",
                                                      "no_proxy",    "NO_PROXY"};

}  // namespace velto::platform::http
