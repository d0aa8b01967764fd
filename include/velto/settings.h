// What a caller may set for a service client beyond its domain: the CAs it trusts and the
// proxy it goes through, where its progress lines go, a trace of its exchanges and a shorter
// bound on each exchange.
//
//   velto::Settings settings = velto::EnvironmentSettings();  // trust and proxy as velto's
//   settings.progress = &std::cerr;
//   auto client = velto::NewClient("", settings);
//
// The settings are read when the client is made; what they point to must outlive it. Every
// HTTP exchange of the client, of its sign-in and of the consumer document is made with them.
// Nothing here is read from the environment unless the caller asks EnvironmentSettings.
// The clients of a process that trust the same CAs share a pool of connections and TLS
// sessions; a connection verified under other trust settings is never reused.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "velto/trace.h"

namespace velto {

struct Settings {
  // The CAs trusted for TLS, of the server and of an https proxy alike (verification is always
  // on): a PEM file, and a folder of certificates under their hashed names (or several, joined
  // by ':'). Each replaces only its own default: a file alone keeps the system's certificate
  // folder, a folder alone the system's store; neither is the system's store. A file or folder
  // named that is not there fails each exchange with an error naming it.
  std::optional<std::string> ssl_cert_file{};
  std::optional<std::string> ssl_cert_dir{};
  // The proxy variables in effect, by name, as an environment holds them (https_proxy,
  // all_proxy, no_proxy and their upper-case forms), read by libcurl's rules; a proxy's
  // credentials never appear in an error. Empty: no proxy.
  std::map<std::string, std::string, std::less<>> proxy_variables{};
  // Where the sign-in writes its progress lines ("Logging in to Garmin Connect (...) using SSO
  // flow...", one per step). Null: nowhere.
  std::ostream* progress = nullptr;
  // The trace every exchange is written to (trace.h). Null: none, at no cost.
  Trace* trace = nullptr;
  // Bounds each exchange (connecting, every redirect and the whole body) below its own
  // bound of 30 seconds. None: 30 seconds.
  std::optional<std::chrono::milliseconds> deadline{};
};

// Settings with the trust and proxy variables of the process environment as it is now
// (SSL_CERT_FILE, SSL_CERT_DIR and the proxy variables; after LoadEnvCredentials, with those
// of ".env"), the rest as Settings{} has it: a client made with them trusts what velto itself
// trusts and goes through the same proxy.
[[nodiscard]] Settings EnvironmentSettings();

}  // namespace velto
