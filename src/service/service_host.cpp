#include "service/service_host.h"

#include <arpa/inet.h>

#include "platform/url/url.h"
#include "service/service_values.h"

namespace velto::service {
namespace {

// True when `domain` is nothing but an IP address, with or without a port. The URL parser
// reads IPv4 forms such as "127.1" or "0x7f.1" as the address they stand for.
bool IsIpLiteral(const std::string& domain) {
  auto parsed = platform::url::Parse("https://" + domain);
  if (!parsed || !parsed->user_info.empty() || !parsed->raw_path.empty() ||
      !parsed->raw_query.empty() || !parsed->fragment.empty()) {
    return false;
  }
  if (parsed->host.starts_with('[')) return true;
  std::string name = parsed->hostname;
  if (name.ends_with('.')) name.pop_back();
  in_addr address{};
  return inet_pton(AF_INET, name.c_str(), &address) == 1;
}

[[nodiscard]] errors::Result<std::string> LabelledHost(std::string_view label,
                                                       const std::string& domain) {
  if (IsIpLiteral(domain)) {
    return errors::Fail(errors::New("service domain \"" + domain +
                                    "\" is an IP address; the SSO and API hosts need a host name"));
  }
  return std::string(label) + "." + domain;
}

}  // namespace

errors::Result<std::string> SsoHost(const std::string& domain) {
  return LabelledHost(kSsoHostLabel, domain);
}

errors::Result<std::string> ApiHost(const std::string& domain) {
  return LabelledHost(kApiHostLabel, domain);
}

}  // namespace velto::service
