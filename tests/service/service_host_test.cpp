// The SSO and API hosts of a domain, and the refusal of a domain that is an IP address.
#include "service/service_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/status_matchers.h"

namespace velto::service {
namespace {

using test_support::ErrorTextIs;

TEST(ServiceHostTest, PutsTheLabelBeforeAHostNameAndRefusesAnIpAddress) {
  const struct {
    std::string domain;
    bool ip;
  } cases[] = {
      {"garmin.com", false},
      {"localhost:8443", false},
      {"1.2.3.4.example.com", false},  // numbers in a host name
      {"127.0.0.1", true},
      {"127.0.0.1:8443", true},
      {"127.0.0.1.", true},
      {"127.1:8443", true},  // read as 127.0.0.1
      {"0x7f000001", true},  // so is this
      {"[::1]", true},
      {"[::1]:8443", true},
      {"[fe80::1%25eth0]:8443", true},
      // Not an address alone: joined as it stands, for the address check to refuse.
      {"user@127.0.0.1", false},
      {"127.0.0.1/x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain);
    const auto sso = SsoHost(c.domain);
    const auto api = ApiHost(c.domain);
    if (!c.ip) {
      ASSERT_TRUE(sso && api);
      EXPECT_EQ(*sso, "sso." + c.domain);
      EXPECT_EQ(*api, "connectapi." + c.domain);
      continue;
    }
    const std::string refusal = "service domain \"" + c.domain +
                                "\" is an IP address; the SSO and API hosts need a host name";
    EXPECT_THAT(sso, ErrorTextIs(refusal));
    EXPECT_THAT(api, ErrorTextIs(refusal));
  }
}

}  // namespace
}  // namespace velto::service
