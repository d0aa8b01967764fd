// The service's addresses for a domain: each on its host, and a domain that would move one
// elsewhere refused with the hosts' or the address check's error.
#include "service/service_address.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/status_matchers.h"

namespace velto::service {
namespace {

using test_support::ErrorTextIs;
using ::testing::HasSubstr;

TEST(ServiceAddressTest, FormsEachAddressOnItsHostOrRefusesTheDomain) {
  EXPECT_EQ(SsoEmbedUrl("example.com:8443"), "https://sso.example.com:8443/sso/embed");
  EXPECT_EQ(SsoUrl("example.com", "/sso/signin", "a=1"), "https://sso.example.com/sso/signin?a=1");
  EXPECT_EQ(ApiUrl("example.com", "/p", "limit=5&start=0"),
            "https://connectapi.example.com/p?limit=5&start=0");

  const struct {
    std::string domain;
    std::string error;
  } refused[] = {
      {"127.0.0.1", "is an IP address"},
      {"evil.example/x", "parse URL: invalid host in address"},
      {"x@evil.example", "parse URL: invalid host in address"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.domain);
    EXPECT_THAT(SsoEmbedUrl(c.domain), ErrorTextIs(HasSubstr(c.error)));
    EXPECT_THAT(SsoUrl(c.domain, "/sso", "q=1"), ErrorTextIs(HasSubstr(c.error)));
    EXPECT_THAT(ApiUrl(c.domain, "/p"), ErrorTextIs(HasSubstr(c.error)));
  }
}

}  // namespace
}  // namespace velto::service
