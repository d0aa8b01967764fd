// How a final body is shown: by what it is, whatever its address and status.
#include "trace/body_text.h"

#include <gtest/gtest.h>

#include <string>

namespace velto::trace {
namespace {

// Content that parses as JSON wins even under text/html, while a JSON or form content type decides
// for a body that lacks that shape. The near misses stay text: "a=b&c" has a part without "=",
// "a=b c=d" contains a space, and "[error] locked" merely begins like an array.
TEST(BodyKindTest, TellsABodyByItsContentAndTypeAlone) {
  const struct {
    // A std::string with an explicit length keeps a NUL byte: "a\0b" with length 3 holds three
    // bytes, where a plain C string would end after the "a".
    std::string body;
    const char* content_type;
    BodyKind kind;
  } cases[] = {
      {R"({"access_token":"a"})", "application/json", BodyKind::kJson},
      {R"({"access_token":"a"})", "text/html", BodyKind::kJson},
      {R"( [1, 2] )", "", BodyKind::kJson},
      {"<html>not json</html>", "application/problem+json; charset=utf-8", BodyKind::kJson},
      {"oauth_token=t&oauth_token_secret=s", "text/plain", BodyKind::kForm},
      {"a=b;c=d", "", BodyKind::kForm},
      {"<p>x</p>", "application/x-www-form-urlencoded", BodyKind::kForm},
      {"a=b&c", "text/plain", BodyKind::kText},
      {"a=b c=d", "text/plain", BodyKind::kText},
      {"[error] locked", "text/plain", BodyKind::kText},
      {"<html>a=b</html>", "", BodyKind::kText},
      {std::string("\x89PNG\r\n", 6), "image/png", BodyKind::kOther},
      {std::string("a\0b", 3), "", BodyKind::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(KindOf(c.body, c.content_type), c.kind) << c.body;
}

TEST(BodyTextTest, ShowsEachKindWithoutItsValues) {
  // Nothing has been learned here, so what is hidden is hidden by the rendering of each kind, not
  // by a known secret.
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
      {"JSON answer", BodyKind::kJson, oauth2, "application/json",
       "< body: {\"access_token\": string(9), \"token_type\": string(6), \"expires_in\": "
       "number}\n"},
      {"a refusal's reason", BodyKind::kJson,
       R"({"error":"invalid_grant","error_description":"Locked","Message":"x\ny","code":7})",
       "application/json",
       "< body: {\"error\": \"invalid_grant\", \"error_description\": \"Locked\", "
       "\"Message\": \"x\\u000ay\", \"code\": number}\n"},
      {"JSON with more after it", BodyKind::kJson, "[] x", "application/json",
       "< body: array(0)[], then 1 bytes unread\n"},
      {"a JSON type that is not JSON", BodyKind::kJson, "<html>Just a moment... user@x</html>",
       "application/json",
       "< body: 36 bytes, application/json, not JSON: reading stopped at offset 0\n"},
      {"form answer", BodyKind::kForm, "oauth_token=t1&oauth_token_secret=s1;x=", "text/plain",
       "< body: oauth_token=<hidden>&oauth_token_secret=<hidden>;x=<hidden>\n"},
      {"binary", BodyKind::kOther, std::string("\x89PNG\r\n\x1a\n", 8), "image/png",
       "< body: 8 bytes, image/png\n"},
      {"no content type, not text", BodyKind::kOther, std::string("a\0b", 3), "",
       "< body: 3 bytes, no content type\n"},
      {"text, line by line", BodyKind::kText, "line 1\r\nline\x01 2\n", "text/plain",
       "< body: 16 bytes, text/plain\n| line 1\n| line\\x01 2\n"},
      {"empty", BodyKind::kText, "", "text/html", ""},
  };
  for (const auto& c : cases) {
    // The size is passed apart from the body because a body may be longer than the part at hand;
    // here the two are equal.
    EXPECT_EQ(BodyText(c.kind, c.body, c.body.size(), c.content_type, none), c.shown) << c.name;
  }
}

// The token is found although a line break separates name and value in the input tag. Once learned
// it is hidden wherever it occurs, as in the paragraph below the tag, and the ticket ends before
// the closing quote.
TEST(BodyTextTest, HidesThePagesCsrfTokenAndTicketFoundByTheSignInsPatterns) {
  const std::string page =
      "<input type=\"hidden\" name=\"_csrf\"\n value=\"csrf-1234\"/>\n"
      "<p>csrf-1234 again</p>\n"
      "var response_url = \"https://sso.example.com/sso/embed?ticket=ST-0042-abc\";\n";
  Secrets secrets;
  LearnFromBody(BodyKind::kText, page, secrets);
  EXPECT_EQ(BodyText(BodyKind::kText, page, page.size(), "text/html", secrets),
            "< body: " + std::to_string(page.size()) +
                " bytes, text/html\n"
                "| <input type=\"hidden\" name=\"_csrf\"\n"
                "|  value=\"<hidden>\"/>\n"
                "| <p><hidden> again</p>\n"
                "| var response_url = \"https://sso.example.com/sso/embed?ticket=<hidden>\";\n");
}

TEST(BodyTextTest, LearnsTheTokensCredentialsAndNamesOfTheAnswers) {
  // One Secrets object gathers the values from all the answers below, so a single Scrub can check
  // them together.
  Secrets secrets;
  LearnFromBody(
      BodyKind::kJson,
      R"({"access_token":"AT-1","refresh_token":"RT-1","jti":"J-1","token_type":"Bearer"})",
      secrets);
  LearnFromBody(BodyKind::kJson, R"({"consumer_key":"CK-1","consumer_secret":"CS-1"})", secrets);
  LearnFromBody(BodyKind::kJson,
                R"({"UserName":"runner_jane","displayName":"Jane \u00c9","fullName":"J D"})",
                secrets);
  // Form values are learned decoded: "OS%2B1" hides "OS+1". The semicolon separates fields just as
  // "&" does.
  LearnFromBody(BodyKind::kForm, "oauth_token=OT-1&oauth_token_secret=OS%2B1;mfa_token=M-1",
                secrets);
  // Eleven values are hidden, a name with a space such as "J D" counting as one. "Bearer" stays,
  // since token_type is not a secret.
  EXPECT_EQ(secrets.Scrub("AT-1 RT-1 J-1 CK-1 CS-1 runner_jane Jane \u00c9 J D OT-1 OS+1 M-1 "
                          "Bearer"),
            "<hidden> <hidden> <hidden> <hidden> <hidden> <hidden> <hidden> <hidden> <hidden> "
            "<hidden> <hidden> Bearer");
}

TEST(BodyTextTest, CutsTextAt64KiBAndSaysHowMuchWasLeftOut) {
  // The body holds 65536 + 10 = 65546 bytes and the size given is 5 more, 65551. The text is cut
  // at 65536, so 15 bytes are left out: the ten digits and the five that the body never held.
  const std::string body = std::string(65536, 'a') + "0123456789";
  const std::string shown = BodyText(BodyKind::kText, body, body.size() + 5, "text/plain", {});
  EXPECT_TRUE(
      shown.starts_with("< body: " + std::to_string(body.size() + 5) + " bytes, text/plain\n| aaa"))
      << shown.substr(0, 80);
  EXPECT_TRUE(shown.ends_with("a\n< body: 15 bytes left out\n")) << shown.substr(shown.size() - 80);
  // Neither 65551 nor 15 contains a zero, so finding one would mean that the digits after the cut
  // were shown.
  EXPECT_EQ(shown.find('0'), std::string::npos);
}

}  // namespace
}  // namespace velto::trace
