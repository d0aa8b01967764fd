/*
 * Turns configured text into a service domain with no error path: what does not parse comes back
 * unchanged.
 */
#include "service/service_domain.h"

#include "platform/url/url.h"
#include "service/service_values.h"

namespace velto::service {

std::string DomainOrDefault(std::string configured) {
  if (configured.empty()) return std::string(kDefaultServiceDomain);
  return configured;
}

std::string ReduceDomain(const std::string& domain) {
  // "garmin.com:8443" leaves here as it is, before any parsing.
  if (domain.find("://") == std::string::npos) return domain;
  auto parsed = platform::url::Parse(domain);
  return parsed ? parsed->host : domain;
}

}  // namespace velto::service
