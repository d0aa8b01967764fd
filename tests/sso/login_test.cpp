// The SSO walk against the sandbox: what each page request carries, the progress lines, and
// every way the walk ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <variant>

#include "sandbox/sandbox.h"
#include "sso/sso_client.h"
#include "tests/support/form_escape.h"
#include "tests/support/signin_fixture.h"
#include "tests/support/status_matchers.h"

namespace velto::sso {
namespace {

using sandbox::Reply;
using test_support::ErrorTextIs;
using test_support::IsOk;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The exact User-Agent that each page request must carry, written out here so that a change of it
// in the client makes the sign-in test fail.
constexpr const char* kBrowser =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36";

class SsoLoginTest : public test_support::SignInTest {
 protected:
  // Runs Login with the account's credentials; its progress lines land in `out`.
  [[nodiscard]] errors::Result<LoginOutcome> SignIn(std::string* out = nullptr) {
    // Each call makes a new client, so that nothing one client might hold reaches the next walk of
    // the same test.
    auto client = NewClient(sandbox().Domain(), base(), consumer());
    return SignInCapturing(*client, out);
  }
  // A success turns into "(success)", which is none of the messages expected here, so a walk that
  // wrongly succeeds fails the comparison instead of reading an error that is not there.
  std::string Message(const errors::Result<LoginOutcome>& outcome) {
    return outcome ? "(success)" : outcome.error()->Error();
  }
};

TEST_F(SsoLoginTest, SignsInWithExactlyTheThreePageRequestsAndPrintsItsProgress) {
  std::string out;
  auto outcome = SignIn(&out);
  ASSERT_THAT(outcome, IsOk());
  // The outcome holds either a token or an MFA context. get_if gives null for the other one, and
  // the assertion then stops the test before the token is read.
  const auto* token = std::get_if<types::OAuth2Token>(&*outcome);
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(token->AccessToken, sandbox().IssuedAccessTokens().back());

  // Both values come into being during the walk, so they can be read from the sandbox only once it
  // has ended.
  const std::string csrf = sandbox().LastCsrfToken();
  const std::string ticket = sandbox().IssuedTickets().back();
  // The output is compared as a whole, so a missing, added or reordered line fails too. Of the
  // CSRF token and the ticket only the first ten characters may be printed.
  EXPECT_EQ(out, "Logging in to Garmin Connect (" + sandbox().Domain() +
                     ") using SSO flow...\n"
                     "Initializing SSO session...\n"
                     "Getting signin page...\n"
                     "Found CSRF token: " +
                     csrf.substr(0, 10) +
                     "...\n"
                     "Submitting login credentials...\n"
                     "Login response title: Success\n"
                     "Extracting OAuth ticket...\n"
                     "Found ticket: " +
                     ticket.substr(0, 10) +
                     "...\n"
                     "Got OAuth1 token\n"
                     "Got OAuth2 token: Bearer\n");
  EXPECT_THAT(out, ::testing::Not(HasSubstr(token->AccessToken)));

  const auto pages = sandbox().RequestsTo("sso");
  // An assertion rather than an expectation, because the indices 0 to 2 are read below.
  ASSERT_EQ(pages.size(), 3u);
  // The address is already escaped here, so what is appended to it must be escaped as well:
  // "%2Fembed" continues the same parameter value, while "&id=" starts the next parameter.
  const std::string sso = test_support::FormEscape(sandbox().URL("sso", "/sso"));
  const std::string embed_url =
      sandbox().URL("sso", "/sso/embed?embedWidget=true&gauthHost=" + sso + "&id=gauth-widget");
  // The parameters stand in alphabetical order. Unlike the embed request, whose gauthHost ends in
  // /sso, this one names /sso/embed in gauthHost and in the four parameters after id.
  const std::string signin_url = sandbox().URL(
      "sso", "/sso/signin?embedWidget=true&gauthHost=" + sso + "%2Fembed&id=gauth-widget" +
                 "&redirectAfterAccountCreationUrl=" + sso + "%2Fembed" +
                 "&redirectAfterAccountLoginUrl=" + sso + "%2Fembed&service=" + sso +
                 "%2Fembed&source=" + sso + "%2Fembed");
  // Cutting at the first "/sso/" drops the scheme and the host. The host label does not match,
  // since "sso" is followed by a dot there, and neither do the escaped addresses, whose slashes
  // are %2F.
  EXPECT_EQ("GET " + pages[0].path + "?" + pages[0].query,
            "GET " + embed_url.substr(embed_url.find("/sso/")));
  EXPECT_EQ(pages[0].Header("Referer"), std::nullopt);
  EXPECT_EQ(pages[1].method, "GET");
  // Each page names the one before it as its Referer: the first has none, the sign-in page names
  // the embed address, and the POST names the sign-in address with its whole query.
  EXPECT_EQ(pages[1].Header("Referer"), std::optional<std::string>(embed_url));
  EXPECT_EQ(pages[2].method, "POST");
  EXPECT_EQ(pages[2].Header("Referer"), std::optional<std::string>(signin_url));
  EXPECT_EQ(pages[2].Header("Content-Type"),
            std::optional<std::string>("application/x-www-form-urlencoded"));
  // The fields are sorted by name, the underscore coming before the lower case letters. The
  // password shows the escaping: its blank arrives as "+", its plus sign as %2B and its ampersand
  // as %26, so neither sign can be mistaken for form syntax.
  EXPECT_EQ(pages[2].body, "_csrf=" + csrf + "&embed=true&password=pa+ss%2Bword%261" +
                               "&username=athlete%40example.com");
  for (const auto& page : pages) {
    EXPECT_EQ(page.Header("User-Agent"), std::optional<std::string>(kBrowser));
    EXPECT_EQ(page.Header("Cookie"), std::nullopt);  // no jar: nothing travels back
  }
  // The two checks belong together: the sandbox did set cookies, so their absence from the
  // requests means that the client dropped them, not that there were none to return.
  EXPECT_FALSE(sandbox().CookiesSet().empty());
  EXPECT_TRUE(sandbox().CookiesReceived().empty());
}

TEST_F(SsoLoginTest, WithoutACsrfFieldNoCredentialsAreSent) {
  sandbox().SetSso({.omit_csrf = true});
  auto outcome = SignIn();
  EXPECT_EQ(Message(outcome), "failed to find CSRF token");
  // The credentials travel in the POST, so finding GET requests alone shows that they never left.
  for (const auto& r : sandbox().RequestsTo("sso")) EXPECT_EQ(r.method, "GET");
}

TEST_F(SsoLoginTest, ACsrfFieldBrokenOverTwoLinesStillSignsIn) {
  sandbox().SetSso({.csrf_line_break = true});
  auto outcome = SignIn();
  EXPECT_THAT(outcome, IsOk());
}

// The title is judged before the ticket is looked for: an MFA page without a ticket is still a
// success, with an empty Ticket, whereas a "Success" page without one fails.
TEST_F(SsoLoginTest, AnMfaTitleReturnsTheContextWithOrWithoutTicket) {
  for (const bool omit_ticket : {false, true}) {
    // Drops the requests of the round before, so that the check for connectapi requests speaks of
    // this round alone.
    sandbox().ClearRequests();
    sandbox().SetSso({.title = "Enter MFA code", .omit_ticket = omit_ticket});
    std::string out;
    auto outcome = SignIn(&out);
    ASSERT_THAT(outcome, IsOk());
    const auto* mfa = std::get_if<MFAContext>(&*outcome);
    ASSERT_NE(mfa, nullptr);
    EXPECT_EQ(mfa->CSRFToken, sandbox().LastCsrfToken());
    EXPECT_EQ(mfa->Ticket, omit_ticket ? "" : sandbox().IssuedTickets().back());
    EXPECT_THAT(mfa->SigninURL, StartsWith(sandbox().URL("sso", "/sso/signin?")));
    EXPECT_THAT(out, ::testing::EndsWith("Login response title: Enter MFA code\n"
                                         "MFA required - returning context for ResumeLogin\n"));
    // No token may be asked for yet, as the walk stops until the MFA code is supplied.
    EXPECT_TRUE(sandbox().RequestsTo("connectapi").empty());
  }
}

TEST_F(SsoLoginTest, PageFailuresEndTheWalkWithTheirMessages) {
  // The title has to equal "Success" exactly, in case and blanks. The message repeats it
  // unchanged, which is why the second case has two blanks after the colon. The last case leaves
  // the title alone, so that the walk gets as far as the ticket.
  const struct {
    const char* name;
    sandbox::Sandbox::SsoOptions sso;
    const char* message;
  } cases[] = {
      {"lower case title", {.title = "success"}, "login failed, unexpected title: success"},
      {"leading blank", {.title = " Success"}, "login failed, unexpected title:  Success"},
      {"no title", {.title = ""}, "login failed, unexpected title: "},
      {"no ticket", {.omit_ticket = true}, "failed to find OAuth ticket"},
  };
  for (const auto& c : cases) {
    sandbox().SetSso(c.sso);
    EXPECT_EQ(Message(SignIn()), c.message) << c.name;
  }
}

TEST_F(SsoLoginTest, TokenFailuresAreWrappedWithTheirCause) {
  // The scripted 500 has to be spent by the first walk, because the second one must get past the
  // OAuth1 step to meet the 401 of the exchange.
  sandbox().Script("connectapi", "/oauth-service/oauth/preauthorized", Reply{500, "down", {}}, 1);
  EXPECT_EQ(Message(SignIn()),
            "failed to get OAuth1 token: OAuth1 request failed with status 500: down");
  sandbox().Script("connectapi", "/oauth-service/oauth/exchange/user/2.0", Reply{401, "no", {}}, 1);
  EXPECT_EQ(Message(SignIn()),
            "failed to exchange for OAuth2 token: OAuth2 exchange failed with status 401: no");
}

TEST_F(SsoLoginTest, ErrorStatusesOfThePagesDoNotEndTheWalkByThemselves) {
  // The embed page only has to be answered: with a 503 and a body that holds nothing of use, the
  // walk still goes on to the sign-in page.
  sandbox().Script("sso", "/sso/embed", Reply{503, "busy", {}}, 1);
  auto after_embed = SignIn();
  EXPECT_THAT(after_embed, IsOk());

  // A 404 sign-in page that still carries a token the sandbox issued.
  sandbox().Script("sso", "/sso/signin",
                   Reply{404, "<input name=\"_csrf\" value=\"" + FreshCsrfToken() + "\"/>", {}}, 1);
  auto after_404 = SignIn();
  EXPECT_THAT(after_404, IsOk());
}

// Both page addresses are formed before anything is sent; one that cannot be formed fails as
// the request it belongs to, after the first two progress lines.
TEST_F(SsoLoginTest, AnAddressThatCannotBeFormedFailsItsOwnRequestBeforeAnyIsSent) {
  // Uses the sandbox's real port, so a request sent by mistake would reach the sandbox and show up
  // in its record.
  const std::string ip = "127.0.0.1:" + std::to_string(sandbox().Port());
  // The embed address holds the domain twice and passes the URL parser's 8 MB bound; the
  // sign-in address holds it six times and does not.
  const std::string huge = std::string(2'000'000, 'a') + "." + sandbox().Domain();
  // The prefix of the message tells which address failed. The domain with a slash is no IP
  // address, so it gets its label and is refused only when the address is parsed.
  const struct {
    std::string domain;
    std::string message;
  } cases[] = {
      {ip, "failed to create embed request: service domain \"" + ip +
               "\" is an IP address; the SSO and API hosts need a host name"},
      {"evil.example/x", "failed to create embed request: parse URL: invalid host in address"},
      {huge, "failed to create signin request: parse URL: Malformed input to a URL function"},
  };
  for (const auto& c : cases) {
    // Shortened because one of the domains is more than two million characters long.
    SCOPED_TRACE(c.domain.substr(0, 30));
    sandbox().ClearRequests();
    auto client = NewClient(c.domain, base(), consumer());
    std::ostringstream progress;
    EXPECT_THAT(client->Login("a@b.c", "pw", progress), ErrorTextIs(c.message));
    // This holds for the huge domain too, although its embed address is good: the sign-in address
    // fails before the embed request is sent, so "Getting signin page..." is not printed.
    EXPECT_EQ(progress.str(), "Logging in to Garmin Connect (" + c.domain +
                                  ") using SSO flow...\nInitializing SSO session...\n");
    EXPECT_TRUE(sandbox().Requests().empty());
  }
}

TEST_F(SsoLoginTest, AnUnreachableHostFailsTheFirstStep) {
  auto client = NewClient("localhost:1", base(), consumer());
  std::ostringstream progress;
  auto outcome = client->Login("a@b.c", "pw", progress);
  // Only the start is compared, since the rest of the text depends on how the connection failed.
  EXPECT_THAT(outcome,
              ErrorTextIs(StartsWith(
                  "failed to initialize SSO: GET \"https://sso.localhost:1/sso/embed\": ")));
}

}  // namespace
}  // namespace velto::sso
