// No secret reaches the screen, in any flow of a run: the password, the access token, the
// OAuth 1.0 token and its secret, the cookies of the SSO pages, and the Authorization value of
// a session file. The fixture searches standard output and standard error of every run for
// them; the flows here are those where a secret is at hand when the run reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sandbox/sandbox.h"
#include "tests/e2e/velto_run_fixture.h"

namespace velto::e2e {
namespace {

using sandbox::Fault;
using sandbox::Reply;

class SecretsTest : public VeltoRunTest {
 protected:
  // A session file whose Authorization value is "Bearer " and `json` (the content of a JSON
  // string), holding `secret`.
  void WriteSecretSession(const std::string& json, const std::string& secret) {
    AddSecret(secret);
    dir_.Write(kSessionFile, SessionText("Bearer " + json));
  }
};

TEST_F(SecretsTest, NoFlowShowsASecret) {
  WriteEnv();
  const struct {
    const char* name;
    std::function<void()> arrange;
    int status;
    test_support::Limits limits{};
  } flows[] = {
      {"sign-in", [] {}, 0},
      {"session reuse", [] {}, 0},
      {"sign-in whose session cannot be saved",
       [this] { std::filesystem::remove(dir_.File(kSessionFile)); },
       0,
       {.file_size = 64}},
      {"sign-in whose profile is refused",
       [this] {
         std::filesystem::remove(dir_.File(kSessionFile));
         sandbox().Script("connectapi", kProfilePath, Reply{401, "stale", {}}, 1);
       },
       1},
      {"sign-in whose exchange is refused",
       [this] { sandbox().Script("connectapi", kExchangePath, Reply{401, "refused", {}}, 1); }, 1},
      {"sign-in whose exchange breaks off",
       [this] {
         AddSecret("secret-in-transit");
         sandbox().Script("connectapi", kExchangePath,
                          Reply{.body = "{\"access_token\":\"secret-in-transit\"}",
                                .fault = Fault::kCloseMidBody,
                                .cut_after = 20},
                          1);
       },
       1},
      {"session whose token is refused",
       [this] { WriteSecretSession("stale-token-1", "stale-token-1"); }, 1},
      {"session whose token holds a line break",
       [this] { WriteSecretSession("secret-token\\r\\nbreak", "secret-token"); }, 1},
      {"session whose activity list breaks off",
       [this] {
         dir_.Write(kSessionFile, SessionText(sandbox().AcceptToken("accepted-token-2")));
         AddSecret("accepted-token-2");
         sandbox().Script("connectapi", kActivitiesPath,
                          Reply{.body = "[{}]", .fault = Fault::kCloseMidBody, .cut_after = 2}, 1);
       },
       1},
  };
  for (const auto& flow : flows) {
    SCOPED_TRACE(flow.name);
    flow.arrange();
    const auto& run = Velto({}, flow.limits);
    EXPECT_EQ(run.exit_status, flow.status) << run.std_out << run.std_err;
  }
  // The secrets were really in play: tokens were issued and cookies set.
  EXPECT_GE(sandbox().IssuedAccessTokens().size(), 3u);
  EXPECT_GE(sandbox().IssuedOAuth1Tokens().size(), 5u);
  EXPECT_FALSE(sandbox().CookiesSet().empty());
}

}  // namespace
}  // namespace velto::e2e
