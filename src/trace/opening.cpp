/*
 * Turns the settings of a run into the text that opens its trace. OpeningLines joins the lines in
 * a fixed order, most of them made by a helper that reads the settings and returns a line with its
 * line feed. The helpers share Origin, which tells .env from the environment by membership in
 * from_env_file alone. Settings that cannot be resolved are reported or skipped, so the remaining
 * lines still appear.
 */
#include "trace/opening.h"

#include <ctime>
#include <optional>
#include <set>
#include <vector>

#include "platform/http/proxy_credentials.h"
#include "platform/http/proxy_decision.h"
#include "platform/http/trust_store.h"
#include "platform/url/url.h"
#include "service/service_host.h"
#include "service/service_values.h"
#include "trace/redaction.h"

namespace velto::trace {
namespace {

namespace http = platform::http;

// Where the run got the variable `name`, which is set.
std::string Origin(const service::RunSettings& settings, std::string_view name) {
  // A name absent from the set is called "environment" even when nothing set it, so callers first
  // make sure that the variable has a value.
  return settings.from_env_file.contains(name) ? ".env" : "environment";
}

std::string UtcDate(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  // The format yields 23 characters for a four-digit year, which fits. When strftime returns 0 the
  // array's contents are unspecified, so they must not be returned.
  char text[32];
  if (gmtime_r(&seconds, &utc) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc) == 0) {
    return "unknown";
  }
  return text;
}

std::string DomainLine(const service::RunSettings& settings) {
  const bool from_file = settings.from_env_file.contains("GARMIN_DOMAIN");
  // If .env names the default domain itself, the line says ".env"; if the environment does, it
  // says "built in".
  const bool built_in = !from_file && settings.domain == service::kDefaultServiceDomain;
  return "GARMIN_DOMAIN: " + settings.domain + " (" +
         (built_in ? std::string("built in") : Origin(settings, "GARMIN_DOMAIN")) + ")\n";
}

std::string TrustLine(const service::RunSettings& settings) {
  auto choice = http::TrustInEffect(settings.network);
  // A failed choice becomes the line itself, so the error shows in the trace and the lines after
  // it are still written.
  if (!choice) return "trust: fails: " + choice.error()->Error() + "\n";
  std::vector<std::string> parts;
  const auto users = [&settings](const char* variable) {
    return std::string(" (") + variable + ", " + Origin(settings, variable) + ")";
  };
  if (!choice->bundle.empty()) {
    parts.push_back("file " + choice->bundle +
                    (choice->bundle_is_users ? users("SSL_CERT_FILE") : " (the system's)"));
  }
  // Appended, not prepended to a temporary: GCC 12 at -O3 takes that for an overlapping copy.
  const std::string user_dirs =
      std::string(":").append(settings.network.ssl_cert_dir.value_or("")).append(":");
  for (const std::string& folder : choice->folders) {
    // The colons on both sides make only a whole entry match: ":/etc/ssl:" is not found in
    // ":/etc/ssl/certs:", though the bare path would be.
    const bool named =
        user_dirs.find(std::string(":").append(folder).append(":")) != std::string::npos;
    parts.push_back("folder " + folder + (named ? users("SSL_CERT_DIR") : " (the system's)"));
  }
  std::string line = "trust:";
  for (std::size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? " " : ", ") + parts[i];
  return line + "\n";
}

std::string ProxyLine(const service::RunSettings& settings, const std::string& host) {
  // The decision is made for an https address at the root of the host.
  const auto decision =
      http::DecideProxy(settings.network.proxy_variables, "https://" + host + "/");
  std::string line = "proxy for " + host + ": ";
  line += decision.address.empty() ? "none" : http::WithUserInfoHidden(decision.address);
  // The variable is shown even when the address is empty, so that "none" still names the setting
  // that decided it.
  if (!decision.variable.empty()) {
    line += " (" + decision.variable + ", " + Origin(settings, decision.variable) + ")";
  }
  return line + "\n";
}

std::string NoProxyLine(const service::RunSettings& settings) {
  // The lower-case name is tried first, and an empty value counts as unset, letting the upper-case
  // one be shown.
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    const auto found = settings.network.proxy_variables.find(name);
    if (found != settings.network.proxy_variables.end() && !found->second.empty()) {
      return std::string(name) + ": " + found->second + " (" + Origin(settings, name) + ")\n";
    }
  }
  return "no_proxy: unset\n";
}

// "https://host/path?a=<hidden>", the document's address as a trace may show it.
std::string DocumentShown(const std::string& address) {
  auto url = platform::url::Parse(address);
  // Without a parse the query cannot be told apart and hidden, so the address itself is not shown.
  if (!url) return "an address that does not parse";
  std::string shown = url->scheme + "://" + url->host + url->raw_path;
  if (!url->raw_query.empty()) shown.append("?").append(HideAllValues(url->raw_query));
  return shown;
}

std::string ConsumerLine(const service::RunSettings& settings) {
  const auto source = [&settings](const std::optional<std::string>& value, const char* name) {
    // An empty value counts as not given, just like an absent one.
    return value && !value->empty() ? Origin(settings, name) : std::string("built in");
  };
  const std::string key = source(settings.consumer.key, "GARMIN_OAUTH_CONSUMER_KEY");
  const std::string secret = source(settings.consumer.secret, "GARMIN_OAUTH_CONSUMER_SECRET");
  // Equal origins are merged: both built in gives "key and secret built in", while a key from .env
  // alone gives "key .env, secret built in".
  const std::string fallback =
      key == secret ? "key and secret " + key : "key " + key + ", secret " + secret;
  if (!settings.consumer.url || settings.consumer.url->empty()) {
    return "consumer credentials: " + fallback + "\n";
  }
  return "consumer credentials: document " + DocumentShown(*settings.consumer.url) + " (" +
         Origin(settings, "GARMIN_OAUTH_CONSUMER_URL") + "); else " + fallback + "\n";
}

}  // namespace

std::string OpeningLines(const service::RunSettings& settings, std::string_view versions,
                         std::chrono::system_clock::time_point now) {
  std::string out(versions);
  out += "\ndate: " + UtcDate(now) + "\n";
  out += DomainLine(settings);
  out += TrustLine(settings);
  std::vector<std::string> hosts;
  for (auto host : {service::SsoHost(settings.domain), service::ApiHost(settings.domain)}) {
    // A host that could not be made from the domain gets no proxy line.
    if (host) hosts.push_back(*host);
  }
  if (settings.consumer.url) {
    if (auto url = platform::url::Parse(*settings.consumer.url)) hosts.push_back(url->hostname);
  }
  // The set drops repeated hosts while the vector keeps their order, so a document on one of the
  // service hosts adds no second line.
  std::set<std::string> shown;
  for (const std::string& host : hosts) {
    if (shown.insert(host).second) out += ProxyLine(settings, host);
  }
  out += NoProxyLine(settings);
  out += ConsumerLine(settings);
  // Only the origin of the key log setting is written, not its value.
  out += settings.network.ssl_key_log_file
             ? "SSLKEYLOGFILE: set (" + Origin(settings, "SSLKEYLOGFILE") +
                   "): libcurl writes every connection's TLS keys to it\n"
             : "SSLKEYLOGFILE: unset\n";
  return out;
}

}  // namespace velto::trace
