// The domain the service is reached at, from what the user configured: a text holding "://"
// that parses as a URL is reduced to its host and port; anything else stays as it is.
#pragma once

#include <string>

namespace velto::client {

std::string ReduceDomain(const std::string& domain);

}  // namespace velto::client
