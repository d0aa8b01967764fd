// The service domain of a run, from what the user configured. An empty text is the default
// domain (service_values.h); a text holding "://" that parses as a URL is reduced to its host
// and port (no scheme, user information, path or query); anything else stays as it is.
#pragma once

#include <string>

namespace velto::service {

// `configured`, or the default domain when it is empty.
std::string DomainOrDefault(std::string configured);

// `domain` reduced to its host and port when it is a URL; reducing twice changes nothing.
std::string ReduceDomain(const std::string& domain);

}  // namespace velto::service
