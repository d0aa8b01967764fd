// Making the library's client: its domain, and its empty signed-in state.
#include <gtest/gtest.h>
#include <velto/client.h>

namespace velto {
namespace {

TEST(NewClient, ReducesTheDomainToHostAndPort) {
  const struct {
    const char* given;
    const char* domain;
  } cases[] = {
      {"", "garmin.com"},
      {"example.com", "example.com"},
      {"https://user:pw@Connect.Example.com:8443/path?q=1#f", "Connect.Example.com:8443"},
      {"https://", ""},
      {"ht tp://bad url", "ht tp://bad url"},
  };
  for (const auto& c : cases) {
    auto client = NewClient(c.given);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->Domain, c.domain) << c.given;
    EXPECT_TRUE(client->AuthToken.empty());
    EXPECT_TRUE(client->Username.empty());
    EXPECT_FALSE(client->OAuth1Token);
    EXPECT_FALSE(client->OAuth2Token);
  }
}

}  // namespace
}  // namespace velto
