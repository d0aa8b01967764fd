// How a final body is shown: by what the service sends at its address and status.
#include "trace/body_text.h"

#include <gtest/gtest.h>

#include <string>

namespace velto::trace {
namespace {

TEST(BodyKindTest, NamesTheServicesAnswersByAddressAndStatus) {
  const struct {
    const char* path;
    long status;
    BodyKind kind;
  } cases[] = {
      {"/oauth_consumer.json", 200, BodyKind::kJsonAnswer},
      {"/oauth-service/oauth/exchange/user/2.0", 200, BodyKind::kJsonAnswer},
      {"/userprofile-service/socialProfile", 200, BodyKind::kJsonAnswer},
      {"/activitylist-service/activities/search/activities", 200, BodyKind::kJsonAnswer},
      {"/oauth-service/oauth/preauthorized", 200, BodyKind::kOAuth1Answer},
      {"/oauth-service/oauth/preauthorized", 401, BodyKind::kOther},
      {"/userprofile-service/socialProfile", 500, BodyKind::kOther},
      {"/sso/signin", 200, BodyKind::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(KindOf(c.path, c.status), c.kind) << c.path << c.status;
}

TEST(BodyTextTest, ShowsEachKindWithoutItsValues) {
  const Secrets none;
  const std::string oauth2 =
      R"({"access_token":"AT-secret","token_type":"Bearer","expires_in":3600})";
  const struct {
    const char* name;
    BodyKind kind;
    std::string body;
    std::string content_type;
    std::string shown;
  } cases[] = {
      {"JSON answer", BodyKind::kJsonAnswer, oauth2, "application/json",
       "< body: {\"access_token\": string(9), \"token_type\": string(6), \"expires_in\": "
       "number}\n"},
      {"JSON with more after it", BodyKind::kJsonAnswer, "[] x", "application/json",
       "< body: array(0)[], then 1 bytes unread\n"},
      {"a 200 that is not JSON", BodyKind::kJsonAnswer, "<html>Just a moment... user@x</html>",
       "text/html", "< body: 36 bytes, text/html, not JSON: reading stopped at offset 0\n"},
      {"OAuth 1.0 answer", BodyKind::kOAuth1Answer, "oauth_token=t1&oauth_token_secret=s1",
       "text/plain", "< body: oauth_token=<hidden>&oauth_token_secret=<hidden>\n"},
      {"binary", BodyKind::kOther, std::string("\x89PNG\r\n\x1a\n", 8), "image/png",
       "< body: 8 bytes, image/png\n"},
      {"no content type, not text", BodyKind::kOther, std::string("a\0b", 3), "",
       "< body: 3 bytes, no content type\n"},
      {"text, line by line", BodyKind::kOther, "line 1\r\nline\x01 2\n", "text/plain",
       "< body: 16 bytes, text/plain\n| line 1\n| line\\x01 2\n"},
      {"empty", BodyKind::kOther, "", "text/html", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BodyText(c.kind, c.body, c.body.size(), c.content_type, none), c.shown) << c.name;
  }
}

TEST(BodyTextTest, HidesThePagesCsrfTokenAndTicketFoundByTheSignInsPatterns) {
  const std::string page =
      "<input type=\"hidden\" name=\"_csrf\"\n value=\"csrf-1234\"/>\n"
      "<p>csrf-1234 again</p>\n"
      "var response_url = \"https://sso.example.com/sso/embed?ticket=ST-0042-abc\";\n";
  Secrets secrets;
  LearnFromBody(BodyKind::kOther, page, secrets);
  EXPECT_EQ(BodyText(BodyKind::kOther, page, page.size(), "text/html", secrets),
            "< body: " + std::to_string(page.size()) +
                " bytes, text/html\n"
                "| <input type=\"hidden\" name=\"_csrf\"\n"
                "|  value=\"<hidden>\"/>\n"
                "| <p><hidden> again</p>\n"
                "| var response_url = \"https://sso.example.com/sso/embed?ticket=<hidden>\";\n");
}

TEST(BodyTextTest, LearnsTheTokensOfTheAnswers) {
  Secrets secrets;
  LearnFromBody(
      BodyKind::kJsonAnswer,
      R"({"access_token":"AT-1","refresh_token":"RT-1","jti":"J-1","token_type":"Bearer"})",
      secrets);
  LearnFromBody(BodyKind::kJsonAnswer, R"({"consumer_key":"CK-1","consumer_secret":"CS-1"})",
                secrets);
  LearnFromBody(BodyKind::kOAuth1Answer, "oauth_token=OT-1&oauth_token_secret=OS%2B1&mfa_token=M-1",
                secrets);
  EXPECT_EQ(secrets.Scrub("AT-1 RT-1 J-1 CK-1 CS-1 OT-1 OS+1 M-1 Bearer"),
            "<hidden> <hidden> <hidden> <hidden> <hidden> <hidden> <hidden> <hidden> Bearer");
}

TEST(BodyTextTest, CutsTextAt64KiBAndSaysHowMuchWasLeftOut) {
  const std::string body = std::string(kTextLimit, 'a') + "0123456789";
  const std::string shown = BodyText(BodyKind::kOther, body, body.size() + 5, "text/plain", {});
  EXPECT_TRUE(
      shown.starts_with("< body: " + std::to_string(body.size() + 5) + " bytes, text/plain\n| aaa"))
      << shown.substr(0, 80);
  EXPECT_TRUE(shown.ends_with("a\n< body: 15 bytes left out\n")) << shown.substr(shown.size() - 80);
  EXPECT_EQ(shown.find('0'), std::string::npos);
}

}  // namespace
}  // namespace velto::trace
