// The default redirect rules over the pure NextRequest: the method and body each status keeps,
// where Authorization may follow (the first host and its subdomains, never a look-alike), and
// the Referer, which never carries the previous address's user-info or leaves https for http.
#include "platform/http/redirect.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/status_matchers.h"

namespace velto::platform::http {
namespace {

using test_support::IsOk;

TEST(RedirectTest, NextRequestFollowsTheDefaultRules) {
  const struct {
    const char* name;
    long status;
    const char* method;
    const char* first;     // the caller's request
    const char* previous;  // the request redirected
    const char* location;
    bool kept_so_far;  // Authorization not yet dropped
    const char* want_method;
    bool want_body;
    bool want_authorization;
    std::optional<std::string> want_referer;
  } cases[] = {
      {"the same host", 302, "GET", "https://example.com/a", "https://example.com/a", "/b", true,
       "GET", false, true, "https://example.com/a"},
      {"a subdomain", 302, "GET", "https://example.com/a", "https://example.com/a",
       "https://sso.example.com/b", true, "GET", false, true, "https://example.com/a"},
      {"a subdomain named in other letter case", 302, "GET", "https://example.com/a",
       "https://example.com/a", "https://SSO.Example.COM/b", true, "GET", false, true,
       "https://example.com/a"},
      {"a look-alike host ending in the first host's name", 302, "GET", "https://example.com/a",
       "https://example.com/a", "https://evilexample.com/b", true, "GET", false, false,
       "https://example.com/a"},
      {"the parent of the first host", 302, "GET", "https://sso.example.com/a",
       "https://sso.example.com/a", "https://example.com/b", true, "GET", false, false,
       "https://sso.example.com/a"},
      {"back on the first host after leaving it", 302, "GET", "https://example.com/a",
       "https://other.org/x", "https://example.com/b", false, "GET", false, false,
       "https://other.org/x"},
      {"from an address with user-info", 302, "GET", "https://example.com/a",
       "https://user:pa55@example.com/a?q=1", "https://example.com/b", true, "GET", false, true,
       "https://example.com/a?q=1"},
      {"from https to http", 302, "GET", "https://example.com/a", "https://example.com/a",
       "http://example.com/b", true, "GET", false, true, std::nullopt},
      {"a POST seen other", 303, "POST", "https://example.com/a", "https://example.com/a", "/b",
       true, "GET", false, true, "https://example.com/a"},
      {"a POST moved for good", 301, "POST", "https://example.com/a", "https://example.com/a", "/b",
       true, "GET", false, true, "https://example.com/a"},
      {"a POST redirected for now", 307, "POST", "https://example.com/a", "https://example.com/a",
       "/b", true, "POST", true, true, "https://example.com/a"},
      {"a POST moved for good, repeated", 308, "POST", "https://example.com/a",
       "https://example.com/a", "/b", true, "POST", true, true, "https://example.com/a"},
      {"a HEAD seen other", 303, "HEAD", "https://example.com/a", "https://example.com/a", "/b",
       true, "HEAD", false, true, "https://example.com/a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool post = std::string(c.method) == "POST";
    auto original =
        NewRequest(c.method, c.first, post ? std::optional<std::string>("a=1") : std::nullopt);
    ASSERT_THAT(original, IsOk());
    original->Set("Authorization", "Bearer secret");
    if (post) original->Set("Content-Type", "application/x-www-form-urlencoded");
    Request previous = *original;
    previous.url = c.previous;
    bool keep = c.kept_so_far;

    auto next = NextRequest(*original, previous, c.status, c.location, keep);
    ASSERT_THAT(next, IsOk());
    EXPECT_EQ(next->method, c.want_method);
    EXPECT_EQ(next->body.has_value(), c.want_body);
    EXPECT_EQ(next->Get("Content-Type") != nullptr, c.want_body);
    EXPECT_EQ(next->Get("Authorization") != nullptr, c.want_authorization);
    EXPECT_EQ(keep, c.want_authorization);
    const std::string* referer = next->Get("Referer");
    EXPECT_EQ(referer ? std::optional<std::string>(*referer) : std::nullopt, c.want_referer);
  }
}

}  // namespace
}  // namespace velto::platform::http
