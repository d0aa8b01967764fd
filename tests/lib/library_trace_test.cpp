// The trace a caller opens and hands to its clients in their settings: every exchange of the
// client and its sign-in is in it, none of the run's secrets is, and the caller writes its end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <velto/client.h>
#include <velto/trace.h>

#include <string>

#include "sandbox/sandbox.h"
#include "tests/support/signin_fixture.h"
#include "tests/support/status_matchers.h"
#include "tests/support/temp_dir.h"

namespace velto {
namespace {

using test_support::ErrorTextIs;
using test_support::IsOk;

class LibraryTraceTest : public test_support::SignInTest {
 protected:
  test_support::TempDir dir_;
};

std::size_t RecordCount(const std::string& text) {
  std::size_t records = text.starts_with("#") ? 1 : 0;
  for (std::size_t at = text.find("\n#"); at != std::string::npos; at = text.find("\n#", at + 1)) {
    ++records;
  }
  return records;
}

TEST_F(LibraryTraceTest, EveryExchangeOfTheSignInIsWrittenAndNoSecret) {
  const auto& account = sandbox().config().account;
  auto trace = OpenTrace(dir_.File("trace.txt"), {account.email, account.password});
  ASSERT_THAT(trace, IsOk());
  {
    auto client =
        NewClient(sandbox().Domain(), {.ssl_cert_file = sandbox().CAFile(), .trace = trace->get()});
    ASSERT_TRUE(client);
    ASSERT_THAT(client->Login(account.email, account.password), IsOk());
    ASSERT_THAT(client->GetActivities(5), IsOk());
  }
  (*trace)->Close("exit 0 for " + account.password);

  const std::string text = dir_.Read("trace.txt");
  EXPECT_TRUE(text.starts_with("#1 ")) << text;
  EXPECT_EQ(RecordCount(text), sandbox().Requests().size()) << text;
  EXPECT_TRUE(text.ends_with("\nexit 0 for <hidden>\n")) << text;
  for (const std::string& secret : sandbox().IssuedSecrets()) {
    EXPECT_EQ(text.find(secret), std::string::npos) << "the trace shows " << secret;
  }
}

TEST_F(LibraryTraceTest, ATraceThatCannotBeMadeIsAnError) {
  EXPECT_THAT(
      OpenTrace(dir_.File("missing/trace.txt"), {}),
      ErrorTextIs("open " + dir_.File("missing/trace.txt") + ": no such file or directory"));
}

}  // namespace
}  // namespace velto
