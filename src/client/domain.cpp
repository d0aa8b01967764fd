/*
 * A bare host never reaches the parser, and text it refuses comes back unchanged.
 */
#include "client/domain.h"

#include "platform/url/url.h"

namespace velto::client {

std::string ReduceDomain(const std::string& domain) {
  if (domain.find("://") == std::string::npos) return domain;
  auto parsed = platform::url::Parse(domain);
  return parsed ? parsed->host : domain;
}

}  // namespace velto::client
