// The password sign-in of the service client, through the whole chain against the sandbox.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "client/service_client.h"
#include "sandbox/sandbox.h"
#include "tests/support/signin_fixture.h"
#include "tests/support/status_matchers.h"

namespace velto::client {
namespace {

using sandbox::Reply;
using test_support::ErrorTextIs;
using test_support::IsOk;
using ::testing::HasSubstr;

// Runs real sign-ins against the fixture's sandbox, whose scripted replies decide how far each one
// gets.
class LoginTest : public test_support::SignInTest {
 protected:
  // The "before" values are markers: a test that still finds one knows that the sign-in never
  // wrote that field.
  std::unique_ptr<Client> Fresh() {
    auto client = std::move(*NewClient(sandbox().Domain(), base()));
    client->Username = "before";
    client->AuthToken = "before";
    return client;
  }
};

TEST_F(LoginTest, SetsTheTokenTheAuthorizationAndTheUserName) {
  auto client = Fresh();
  ASSERT_TRUE(SignInCapturing(*client));
  ASSERT_TRUE(client->OAuth2Token);
  // The last issued token is the one from this sign-in.
  EXPECT_EQ(client->AuthToken, "Bearer " + sandbox().IssuedAccessTokens().back());
  EXPECT_EQ(client->Username, "athlete42");
  EXPECT_EQ(client->Domain, sandbox().Domain());
  // The OAuth1 token is only a step on the way to the OAuth2 one and is not kept on the client.
  EXPECT_FALSE(client->OAuth1Token);
  // The profile went out on the service client with the new Authorization.
  const auto profile = sandbox().RequestsTo("connectapi", "/userprofile-service/socialProfile");
  ASSERT_EQ(profile.size(), 1u);
  EXPECT_EQ(profile[0].Header("Authorization"), std::optional<std::string>(client->AuthToken));
}

// The sign-in steps use just the host taken from the domain, while the field itself stays as the
// caller wrote it. The run therefore gets past the login and fails only at the profile request.
TEST_F(LoginTest, ADomainWithSchemeAndPathSignsInAtItsHost) {
  auto client = Fresh();
  client->Domain = "https://" + sandbox().Domain() + "/some/path";
  std::string out;
  auto status = SignInCapturing(*client, &out);
  EXPECT_THAT(out, HasSubstr("Logging in to Garmin Connect (" + sandbox().Domain() + ")"));
  EXPECT_EQ(client->Domain, "https://" + sandbox().Domain() + "/some/path");  // unchanged
  // The profile request cannot be formed from such a domain.
  EXPECT_THAT(
      status,
      ErrorTextIs(HasSubstr("authentication error: Failed to get user profile after login: ")));
}

// The dates are the first and last years of the allowed range, the latter with a nine-digit
// fraction, and a leap day in 1600, which is a leap year because 400 divides it.
TEST_F(LoginTest, AnyDateTheProfileFormAllowsSignsIn) {
  for (const std::string date :
       {"0000-01-01T00:00:00", "9999-12-31T23:59:59.999999999", "1600-02-29T01:02:03"}) {
    SCOPED_TRACE(date);
    // The date is also put into the user name, so each round proves that its own profile was read
    // and not an earlier one.
    std::string profile = R"({"userName":"at )";
    profile.append(date).append(R"(","levelUpdateDate":")").append(date).append(R"("})");
    sandbox().Script("connectapi", "/userprofile-service/socialProfile", Reply{200, profile, {}},
                     1);
    auto client = Fresh();
    auto status = SignInCapturing(*client);
    ASSERT_THAT(status, IsOk());
    EXPECT_EQ(client->Username, "at " + date);
  }
}

// The three blocks fail at later and later steps. The tokens are stored before the profile is
// requested and the user name after it, so how much has changed shows where the run stopped.
TEST_F(LoginTest, AFailedSignInLeavesTheFieldsItHadNotReached) {
  {
    sandbox().SetSso({.omit_csrf = true});
    auto client = Fresh();
    auto status = SignInCapturing(*client);
    EXPECT_THAT(status,
                ErrorTextIs("authentication error: SSO login failed: failed to find CSRF token"));
    EXPECT_FALSE(client->OAuth2Token);
    EXPECT_EQ(client->AuthToken, "before");
  }
  {
    sandbox().SetSso({.title = "MFA challenge"});
    auto client = Fresh();
    auto status = SignInCapturing(*client);
    EXPECT_THAT(status, ErrorTextIs("authentication error: MFA required - not implemented yet"));
    EXPECT_FALSE(client->OAuth2Token);
    EXPECT_EQ(client->Username, "before");
  }
  {
    // Back to the default sign-in pages, so that this run gets as far as the profile request.
    sandbox().SetSso({});
    sandbox().Script("connectapi", "/userprofile-service/socialProfile", Reply{401, "stale", {}},
                     1);
    auto client = Fresh();
    auto status = SignInCapturing(*client);
    EXPECT_THAT(
        status,
        ErrorTextIs(
            "authentication error: Failed to get user profile after login: HTTP error (401): "
            "stale"));
    // The login itself succeeded, so both token fields are already new although the call reports
    // an error.
    EXPECT_TRUE(client->OAuth2Token);
    EXPECT_EQ(client->AuthToken, "Bearer " + sandbox().IssuedAccessTokens().back());
    EXPECT_EQ(client->Username, "before");
  }
}

}  // namespace
}  // namespace velto::client
