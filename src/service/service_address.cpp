/*
 * Builds addresses in two steps: the domain first becomes a labelled host, then HttpsUrl joins
 * host, path and query, and the first error ends the work.
 */
#include "service/service_address.h"

#include "platform/url/https_url.h"
#include "service/service_host.h"

namespace velto::service {

errors::Result<std::string> SsoUrl(const std::string& domain, std::string_view path,
                                   std::string_view query) {
  auto host = SsoHost(domain);
  // The return comes first because *host may be read only when the result holds a value.
  if (!host) return errors::Fail(host.error());
  return platform::url::HttpsUrl(*host, path, query);
}

errors::Result<std::string> ApiUrl(const std::string& domain, std::string_view path,
                                   std::string_view query) {
  auto host = ApiHost(domain);
  if (!host) return errors::Fail(host.error());
  return platform::url::HttpsUrl(*host, path, query);
}

errors::Result<std::string> SsoEmbedUrl(const std::string& domain) {
  return SsoUrl(domain, kSsoEmbedPath);
}

}  // namespace velto::service
