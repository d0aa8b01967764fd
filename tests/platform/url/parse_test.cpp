#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/url/url.h"
#include "tests/support/status_matchers.h"

namespace velto::platform::url {
namespace {

using test_support::ErrorTextIs;
using test_support::IsOk;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

struct ParseCase {
  std::string name;
  std::string text;
  URL want;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, FillsParts) {
  const ParseCase& c = GetParam();
  auto got = Parse(c.text);
  ASSERT_THAT(got, IsOk());
  EXPECT_EQ(got->scheme, c.want.scheme);
  EXPECT_EQ(got->user_info, c.want.user_info);
  EXPECT_EQ(got->host, c.want.host);
  EXPECT_EQ(got->hostname, c.want.hostname);
  EXPECT_EQ(got->port, c.want.port);
  EXPECT_EQ(got->path, c.want.path);
  EXPECT_EQ(got->raw_path, c.want.raw_path);
  EXPECT_EQ(got->raw_query, c.want.raw_query);
  EXPECT_EQ(got->fragment, c.want.fragment);
}

// Fields: scheme, user_info, host, hostname, port, path, raw_path, raw_query, fragment.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTest,
    testing::Values(
        ParseCase{"AllParts",
                  "HTTPS://user:pa%40ss@API.Example.com:8443/a%20b/c?x=1&y=%2F#top",
                  {"https", "user:pa%40ss", "API.Example.com:8443", "API.Example.com", "8443",
                   "/a b/c", "/a%20b/c", "x=1&y=%2F", "top"}},
        ParseCase{"UpperCaseHostNoPort",
                  "https://ExAmple.COM/x",
                  {"https", "", "ExAmple.COM", "ExAmple.COM", "", "/x", "/x", "", ""}},
        ParseCase{"DefaultPortKept",
                  "https://h:443/",
                  {"https", "", "h:443", "h", "443", "/", "/", "", ""}},
        ParseCase{"Ipv6Literal",
                  "http://[::1]:8080/x",
                  {"http", "", "[::1]:8080", "::1", "8080", "/x", "/x", "", ""}},
        ParseCase{"EmptyAuthority", "https://", {"https", "", "", "", "", "", "", "", ""}},
        ParseCase{"NoPath", "https://h?q=1", {"https", "", "h", "h", "", "", "", "q=1", ""}},
        ParseCase{"DotSegmentsKept",
                  "https://h/a/../b",
                  {"https", "", "h", "h", "", "/a/../b", "/a/../b", "", ""}},
        ParseCase{"AnyScheme",
                  "velto+x://h/p#a#b",
                  {"velto+x", "", "h", "h", "", "/p", "/p", "", "a#b"}}),
    [](const auto& info) { return info.param.name; });

TEST(ParseRefusesTest, BadInputs) {
  const std::string cases[] = {
      "https://a b/",
      "https://h/a b",
      "https://h/?ticket=a b",
      "https://h/\r\nX-Injected: 1",
      "https://h/?a=1\nb",
      "https://h/#\x7f",
      std::string("https://h/\0evil", 15),
      "https://h/%0d%0aX: 1",  // decodes to a line break
      "example.com/path",      // no scheme
      "1http://h/",
      "https://h:99999/",
      "",
  };
  for (const std::string& text : cases) {
    auto got = Parse(text);
    EXPECT_THAT(got, ErrorTextIs(StartsWith("parse URL: "))) << testing::PrintToString(text);
  }
}

TEST(ParseRefusesTest, ErrorDoesNotRepeatTheURL) {
  auto got = Parse("https://h/?ticket=ST-secret 1");
  EXPECT_THAT(got, ErrorTextIs(Not(HasSubstr("ST-secret"))));
}

TEST(ResolveTest, References) {
  const std::string base = "https://sso.example.com/sso/signin?x=1#f";
  const std::pair<std::string, std::string> cases[] = {
      {"embed", "https://sso.example.com/sso/embed"},
      {"../other?y=2", "https://sso.example.com/other?y=2"},
      {"/abs/./p", "https://sso.example.com/abs/p"},
      {"?q=2", "https://sso.example.com/sso/signin?q=2"},
      {"#g", "https://sso.example.com/sso/signin?x=1#g"},
      {"", "https://sso.example.com/sso/signin?x=1"},
      {"https://API.example.com:8443/z", "https://API.example.com:8443/z"},
      {"//cdn.example.com/p", "https://cdn.example.com/p"},
  };
  for (const auto& [reference, want] : cases) {
    auto got = Resolve(base, reference);
    ASSERT_THAT(got, IsOk()) << reference;
    EXPECT_EQ(*got, want) << reference;
  }
}

TEST(ResolveTest, RefusesBadReferenceOrBase) {
  EXPECT_FALSE(Resolve("https://h/a", "/x\r\nSet-Cookie: a=1").has_value());
  EXPECT_FALSE(Resolve("https://h/a", "#a b").has_value());
  EXPECT_FALSE(Resolve("not a url", "/x").has_value());
}

}  // namespace
}  // namespace velto::platform::url
