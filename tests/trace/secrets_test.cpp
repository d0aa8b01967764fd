// The scrubber: each row is a secret, a text that holds it in one of the forms a web service
// echoes a value back in, and what the trace shows of that text.
#include "trace/secrets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto::trace {
namespace {

constexpr const char* kEmail = "jane.doe@example.com";
// A quote, both angle brackets, a backslash and a control byte.
const std::string kPassword =
    "p'a<s>s\\w\x01"
    "d";
constexpr const char* kToken = "runner-token-0042";

TEST(SecretsTest, HidesEachSecretInEveryFormItIsEchoedIn) {
  Secrets secrets;
  secrets.AddPair(kEmail, kPassword);
  secrets.Add(kToken);
  secrets.Add("ab/cd=ef");
  secrets.Add("pa ss");
  const struct {
    const char* form;
    std::string text;
    std::string shown;
  } cases[] = {
      {"as it stands", "to jane.doe@example.com.", "to <hidden>."},
      {"upper case", "user JANE.DOE@Example.COM", "user <hidden>"},
      {"hex reference", "jane.doe&#x40;example.com", "<hidden>"},
      {"decimal reference", "<b>jane.doe&#64;example.com</b>", "<b><hidden></b>"},
      {"named reference", "jane&period;doe&commat;example.com", "<hidden>"},
      {"JavaScript hex escape", "var u = 'jane.doe\\x40example.com';", "var u = '<hidden>';"},
      {"JSON escape", R"({"u":"jane.doe\u0040example.com"})", R"({"u":"<hidden>"})"},
      {"percent-encoded", "?u=jane.doe%40example.com&x=1", "?u=<hidden>&x=1"},
      {"percent-encoded in a nested address",
       "next=https%3A%2F%2Fx%2F%3Fu%3Djane.doe%2540example.com",
       "next=https%3A%2F%2Fx%2F%3Fu%3D<hidden>"},
      {"password as HTML", "value=\"p&#39;a&lt;s&gt;s\\w\\x01d\"", "value=\"<hidden>\""},
      {"password as named references", "p&apos;a&lt;s&gt;s&bsol;w&#1;d", "<hidden>"},
      {"password as hex references", "&#x70;&#x27;&#x61;&#x3c;&#x73;&#x3e;&#x73;&#x5c;&#x77;&#x1;d",
       "<hidden>"},
      {"password as JSON", R"("p'a\u003cs\u003es\\w\u0001d")", R"("<hidden>")"},
      {"password percent-encoded", "password=p%27a%3Cs%3Es%5Cw%01d&x", "password=<hidden>&x"},
      {"a blank as plus", "pa+ss", "<hidden>"},
      {"a token with escaped slash and equals", R"({"t":"ab\/cd\u003def"})", R"({"t":"<hidden>"})"},
      {"Base64 of email:password",
       "Basic amFuZS5kb2VAZXhhbXBsZS5jb206cCdhPHM+c1x3AWQ=", "Basic <hidden>"},
      {"Base64 after one byte", "WGphbmUuZG9lQGV4YW1wbGUuY29tOnAnYTxzPnNcdwFk", "WG<hidden>"},
      {"Base64 after two bytes",
       "WFlqYW5lLmRvZUBleGFtcGxlLmNvbTpwJ2E8cz5zXHcBZA==", "WFl<hidden>A=="},
      {"Base64 of a token", "cnVubmVyLXRva2VuLTAwNDI=", "<hidden>"},
      {"Base64 inside a longer run", "xyzYWJydW5uZXItdG9rZW4tMDA0Mg==", "xyzYWJ<hidden>g=="},
      {"twice, touching", "runner-token-0042,runner-token-0042", "<hidden>,<hidden>"},
      {"nothing learnt", "GET /sso/embed?id=gauth-widget", "GET /sso/embed?id=gauth-widget"},
  };
  for (const auto& c : cases) EXPECT_EQ(secrets.Scrub(c.text), c.shown) << c.form;
}

TEST(SecretsTest, FindsAValueOnlyWhereItStandsWhole) {
  Secrets secrets;
  secrets.Add("e");
  secrets.Add("jane.doe@example.com");
  secrets.Add("x.b");
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"/sso/embed", "/sso/embed"},
      {"e-mail", "<hidden>-mail"},
      {"the letter e.", "the letter <hidden>."},
      {"%65mbed", "%65mbed"},  // decoded it reads "embed"
      {"jane.doe@example.community", "jane.doe@example.community"},
      {"ajane.doe@example.com", "ajane.doe@example.com"},
      {"ax.b", "ax.b"},
      {"a.x.b", "a.<hidden>"},
  };
  for (const auto& c : cases) EXPECT_EQ(secrets.Scrub(c.text), c.shown) << c.text;
}

TEST(SecretsTest, TellsShortTokensInsideAnotherFromWholeOnes) {
  // "b" is whole after "/" even where the longer "a/b" is not whole.
  Secrets secrets;
  secrets.Add("a/b");
  secrets.Add("b");
  EXPECT_EQ(secrets.Scrub("xa/b ab a/b"), "xa/<hidden> ab <hidden>");
}

TEST(SecretsTest, ScrubsEachLineOnItsOwnAndAPrefixPastItsLimit) {
  Secrets secrets;
  secrets.Add(kToken);
  EXPECT_EQ(secrets.ScrubLines("a runner-token-0042\nrunner-token-0042 b\n"),
            "a <hidden>\n<hidden> b\n");
  const std::string text = "0123 runner-token-0042 tail";
  std::size_t shown = 0;
  EXPECT_EQ(secrets.ScrubPrefix(text, 8, shown), "0123 <hidden>");
  EXPECT_EQ(shown, 22u);
  EXPECT_EQ(secrets.ScrubPrefix(text, 3, shown), "012");
  EXPECT_EQ(shown, 3u);
}

TEST(SecretsTest, FoldsTheCaseOfAddressesAndHostsOnly) {
  const struct {
    const char* value;
    bool folds;
  } cases[] = {
      {"jane@example.com", true}, {"sso.example.com", true}, {"Sam Athlete", false},
      {"AbC-token", false},       {"a.b/c", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldsCase(c.value), c.folds) << c.value;
  Secrets secrets;
  secrets.Add("AbC-token");
  EXPECT_EQ(secrets.Scrub("abc-token AbC-token"), "abc-token <hidden>");
}

}  // namespace
}  // namespace velto::trace
