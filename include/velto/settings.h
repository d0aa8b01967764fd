// What a caller may set for a service client beyond its domain: the CAs it trusts and the
// proxy it goes through, the OAuth consumer credentials its sign-in signs with, where its
// progress lines go, a trace of its exchanges and a shorter bound on each exchange.
//
//   velto::Settings settings = velto::EnvironmentSettings();  // trust, proxy, consumer: velto's
//   settings.progress = &std::cerr;
//   auto client = velto::NewClient("", settings);
//
// The settings are read when the client is made; what they point to must outlive it. Every
// HTTP exchange of the client, of its sign-in and of the consumer document is made with them.
// Nothing here is read from the environment unless the caller asks EnvironmentSettings (or
// LoadEnvironment, environment.h), and nothing in the library reads the environment itself.
// The clients of a process that trust the same CAs share a pool of connections and TLS
// sessions; a connection verified under other trust settings is never reused.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace velto {

class Trace;  // trace.h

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
  // The OAuth consumer credentials that sign a sign-in's token requests: the https address of
  // a document {"consumer_key": ..., "consumer_secret": ...}, and the key and secret used when
  // there is none or it fails (not 200, or not that JSON). Unset or empty: no document, and
  // built-in placeholders for the key and secret, which the real service refuses. They are
  // read at the process's first sign-in, whose outcome every later one reuses.
  std::optional<std::string> consumer_url{};
  std::optional<std::string> consumer_key{};     // a secret
  std::optional<std::string> consumer_secret{};  // a secret
  // Where the sign-in writes its progress lines ("Logging in to Garmin Connect (...) using SSO
  // flow...", one per step). Null: nowhere.
  std::ostream* progress = nullptr;
  // The trace every exchange is written to (trace.h). Null: none, at no cost.
  Trace* trace = nullptr;
  // Bounds each exchange (connecting, every redirect and the whole body) below its own
  // bound of 30 seconds. None: 30 seconds.
  std::optional<std::chrono::milliseconds> deadline{};
};

// Settings with the trust, proxy and consumer variables of the process environment as it is
// now (SSL_CERT_FILE, SSL_CERT_DIR, the proxy variables, GARMIN_OAUTH_CONSUMER_URL, _KEY and
// _SECRET; after LoadEnvCredentials, with those of ".env"), the rest as Settings{} has it: a
// client made with them trusts what velto itself trusts, goes through the same proxy and signs
// in with the same consumer credentials.
[[nodiscard]] Settings EnvironmentSettings();

}  // namespace velto
