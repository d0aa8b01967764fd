// Addresses formed from a host: a host that would move the address is refused, and the query
// goes as the caller gave it.
#include "platform/url/https_url.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/status_matchers.h"

namespace velto::platform::url {
namespace {

using test_support::ErrorTextIs;
using ::testing::StartsWith;

TEST(HttpsUrlTest, FormsTheAddressOnlyWhenTheHostAndPathStayWhatTheyAre) {
  const struct {
    std::string host;
    std::string path;
    std::string query;
    std::string want;  // the address, or the start of the error's text
  } cases[] = {
      {"sso.example.com", "/sso/embed", "", "https://sso.example.com/sso/embed"},
      {"api.example.com:8443", "/p", "a=1&b=2", "https://api.example.com:8443/p?a=1&b=2"},
      // A query is the caller's: what follows a "#" in it is cut off as a fragment, and
      // nothing in it reaches the host or the path.
      {"api.example.com", "/p", "t=1#x@evil.example/",
       "https://api.example.com/p?t=1#x@evil.example/"},
      {"api.example.com", "/p", "t=a?b", "https://api.example.com/p?t=a?b"},
      {"user@evil.example", "/p", "", "parse URL: invalid host in address"},
      {"evil.example/x", "/p", "", "parse URL: invalid host in address"},
      {"evil.example#", "/p", "", "parse URL: invalid host in address"},
      {"evil.example?", "/p", "", "parse URL: invalid host in address"},
      {"", "/p", "", "parse URL: "},
      {"api.example.com", "/p#x", "", "parse URL: invalid host in address"},
      {"api ex.com", "/p", "", "parse URL: invalid control character or space"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host + c.path + "?" + c.query);
    const auto address = HttpsUrl(c.host, c.path, c.query);
    if (c.want.starts_with("https://")) {
      EXPECT_EQ(address, c.want);
    } else {
      EXPECT_THAT(address, ErrorTextIs(StartsWith(c.want)));
    }
  }
}

}  // namespace
}  // namespace velto::platform::url
