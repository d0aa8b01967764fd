// The password sign-in of the library's client, through the whole chain against the sandbox.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <velto/client.h>
#include <velto/errors.h>

#include <sstream>
#include <string>

#include "sandbox/sandbox.h"
#include "tests/support/signin_fixture.h"
#include "tests/support/status_matchers.h"

namespace velto {
namespace {

using sandbox::Reply;
using test_support::ErrorTextIs;
using test_support::IsOk;
using ::testing::HasSubstr;

class LoginTest : public test_support::SignInTest {
 protected:
  // A client that trusts the sandbox and signs in with its consumer, whose progress lines go to
  // progress().
  Client Fresh() {
    progress_.str("");
    const auto& config = sandbox().config();
    auto client =
        std::move(*NewClient(sandbox().Domain(), {.ssl_cert_file = sandbox().CAFile(),
                                                  .consumer_url = sandbox().ConsumerURL(),
                                                  .consumer_key = config.consumer_key,
                                                  .consumer_secret = config.consumer_secret,
                                                  .progress = &progress_}));
    client.Username = "before";
    client.AuthToken = "before";
    return client;
  }
  Status SignIn(Client& client) {
    const auto& account = sandbox().config().account;
    return client.Login(account.email, account.password);
  }
  std::string progress() const { return progress_.str(); }

 private:
  std::ostringstream progress_;
};

TEST_F(LoginTest, SetsTheTokenTheAuthorizationAndTheUserName) {
  auto client = Fresh();
  ASSERT_THAT(SignIn(client), IsOk());
  ASSERT_TRUE(client.OAuth2Token);
  EXPECT_EQ(client.OAuth2Token->AccessToken, sandbox().IssuedAccessTokens().back());
  EXPECT_EQ(client.OAuth2Token->TokenType, "Bearer");
  EXPECT_GT(client.OAuth2Token->ExpiresIn, 0);
  EXPECT_GT(client.OAuth2Token->ExpiresAt, TimePoint{});
  EXPECT_EQ(client.AuthToken, "Bearer " + sandbox().IssuedAccessTokens().back());
  EXPECT_EQ(client.Username, "athlete42");
  EXPECT_EQ(client.Domain, sandbox().Domain());
  EXPECT_FALSE(client.OAuth1Token);
  // The sign-in's progress went to the stream of the client's settings.
  EXPECT_THAT(progress(), HasSubstr("Logging in to Garmin Connect (" + sandbox().Domain() + ")"));
  // The profile went out on the service client with the new Authorization.
  const auto profile = sandbox().RequestsTo("connectapi", "/userprofile-service/socialProfile");
  ASSERT_EQ(profile.size(), 1u);
  EXPECT_EQ(profile[0].Header("Authorization"), std::optional<std::string>(client.AuthToken));
}

TEST_F(LoginTest, ADomainWithSchemeAndPathSignsInAtItsHost) {
  auto client = Fresh();
  client.Domain = "https://" + sandbox().Domain() + "/some/path";
  auto status = SignIn(client);
  EXPECT_THAT(progress(), HasSubstr("Logging in to Garmin Connect (" + sandbox().Domain() + ")"));
  EXPECT_EQ(client.Domain, "https://" + sandbox().Domain() + "/some/path");  // unchanged
  // The profile request cannot be formed from such a domain.
  EXPECT_THAT(
      status,
      ErrorTextIs(HasSubstr("authentication error: Failed to get user profile after login: ")));
}

TEST_F(LoginTest, AnyDateTheProfileFormAllowsSignsIn) {
  for (const std::string date :
       {"0000-01-01T00:00:00", "9999-12-31T23:59:59.999999999", "1600-02-29T01:02:03"}) {
    SCOPED_TRACE(date);
    std::string profile = R"({"userName":"at )";
    profile.append(date).append(R"(","levelUpdateDate":")").append(date).append(R"("})");
    sandbox().Script("connectapi", "/userprofile-service/socialProfile", Reply{200, profile, {}},
                     1);
    auto client = Fresh();
    auto status = SignIn(client);
    ASSERT_THAT(status, IsOk());
    EXPECT_EQ(client.Username, "at " + date);
  }
}

TEST_F(LoginTest, AFailedSignInLeavesTheFieldsItHadNotReached) {
  {
    sandbox().SetSso({.omit_csrf = true});
    auto client = Fresh();
    auto status = SignIn(client);
    EXPECT_THAT(status,
                ErrorTextIs("authentication error: SSO login failed: failed to find CSRF token"));
    // The sign-in step's failure is no kind of its own: its text is all it offers.
    const auto* auth = As<AuthenticationError>(status.error());
    ASSERT_NE(auth, nullptr);
    ASSERT_NE(auth->Cause, nullptr);
    EXPECT_EQ(As<VeltoError>(auth->Cause), nullptr);
    EXPECT_EQ(auth->Cause->Error(), "failed to find CSRF token");
    EXPECT_FALSE(client.OAuth2Token);
    EXPECT_EQ(client.AuthToken, "before");
  }
  {
    sandbox().SetSso({.title = "MFA challenge"});
    auto client = Fresh();
    auto status = SignIn(client);
    EXPECT_THAT(status, ErrorTextIs("authentication error: MFA required - not implemented yet"));
    EXPECT_FALSE(client.OAuth2Token);
    EXPECT_EQ(client.Username, "before");
  }
  {
    sandbox().SetSso({});
    sandbox().Script("connectapi", "/userprofile-service/socialProfile", Reply{401, "stale", {}},
                     1);
    auto client = Fresh();
    auto status = SignIn(client);
    EXPECT_THAT(
        status,
        ErrorTextIs(
            "authentication error: Failed to get user profile after login: HTTP error (401): "
            "stale"));
    // The profile's refusal is its cause, as the kind it is.
    const auto* auth = As<AuthenticationError>(status.error());
    ASSERT_NE(auth, nullptr);
    EXPECT_EQ(auth->Message, "Failed to get user profile after login");
    const auto* refusal = As<APIError>(auth->Cause);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->StatusCode, 401);
    EXPECT_EQ(refusal->Response, "stale");
    EXPECT_TRUE(client.OAuth2Token);
    EXPECT_EQ(client.AuthToken, "Bearer " + sandbox().IssuedAccessTokens().back());
    EXPECT_EQ(client.Username, "before");
  }
}

}  // namespace
}  // namespace velto
