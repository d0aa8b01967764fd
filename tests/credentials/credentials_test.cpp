/*
 * Checks how LoadEnvCredentials turns the .env file of the working directory and the process
 * environment into an e-mail, a password and a domain. A test may preset variables, then it writes
 * .env or leaves it out, loads, and compares the result or its error text. The file must be there
 * and parse as a whole; after that a variable already in the environment beats the file's.
 */
#include "credentials/credentials.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "errors/error.h"
#include "tests/support/scratch_env.h"

namespace velto::credentials {
namespace {

class LoadEnvCredentialsTest : public test_support::ScratchEnvTest {
 protected:
  // A load leaves these set in the process, as ReadsTheFile shows, so they must be unset again
  // before a test such as MissingVariablesNameTheFirst can count on their absence.
  LoadEnvCredentialsTest() : ScratchEnvTest({"GARMIN_EMAIL", "GARMIN_PASSWORD", "GARMIN_DOMAIN"}) {}

  static std::string ErrorText(const errors::Result<Credentials>& got) {
    return got ? std::string("<no error>") : got.error()->Error();
  }
};

TEST_F(LoadEnvCredentialsTest, ReadsTheFile) {
  // Inside single quotes the # starts no comment and $x is no reference, so the password arrives
  // as written.
  WriteFile(".env",
            "GARMIN_EMAIL=me@example.com\nGARMIN_PASSWORD='p#ss $x'\n"
            "GARMIN_DOMAIN=garmin.cn\n");
  const auto got = LoadEnvCredentials();
  ASSERT_TRUE(got) << ErrorText(got);
  EXPECT_EQ(got->email, "me@example.com");
  EXPECT_EQ(got->password, "p#ss $x");
  EXPECT_EQ(got->domain, "garmin.cn");
  EXPECT_EQ(Env("GARMIN_EMAIL"), "me@example.com");
}

TEST_F(LoadEnvCredentialsTest, MissingFileFailsEvenWithEverythingInTheEnvironment) {
  ::setenv("GARMIN_EMAIL", "me@example.com", 1);
  ::setenv("GARMIN_PASSWORD", "secret", 1);
  const auto got = LoadEnvCredentials();
  ASSERT_FALSE(got);
  EXPECT_EQ(ErrorText(got), "error loading .env file: open .env: no such file or directory");
  const auto* wrapped = dynamic_cast<const errors::PlainError*>(got.error().get());
  ASSERT_NE(wrapped, nullptr);
  ASSERT_NE(wrapped->Cause(), nullptr);
  EXPECT_EQ(wrapped->Cause()->Error(), "open .env: no such file or directory");
}

TEST_F(LoadEnvCredentialsTest, MalformedFileSetsNothing) {
  // The two good statements come before the bad one, so a loader that set variables while parsing
  // would leave them behind.
  WriteFile(".env", "GARMIN_EMAIL=me@example.com\nGARMIN_PASSWORD=secret\nnot a statement\n");
  const auto got = LoadEnvCredentials();
  EXPECT_EQ(ErrorText(got),
            R"(error loading .env file: unexpected character "\n" in variable name)");
  EXPECT_EQ(Env("GARMIN_EMAIL"), std::nullopt);
  EXPECT_EQ(Env("GARMIN_PASSWORD"), std::nullopt);
}

TEST_F(LoadEnvCredentialsTest, EnvironmentWinsEvenWhenEmpty) {
  ::setenv("GARMIN_EMAIL", "", 1);
  ::setenv("GARMIN_PASSWORD", "from-env", 1);
  WriteFile(".env", "GARMIN_EMAIL=me@example.com\nGARMIN_PASSWORD=from-file\n");
  // Set but empty counts as set, so the file's address is passed over; the empty value then counts
  // as missing.
  EXPECT_EQ(ErrorText(LoadEnvCredentials()), "GARMIN_EMAIL not found in .env file");
  EXPECT_EQ(Env("GARMIN_EMAIL"), "");
  EXPECT_EQ(Env("GARMIN_PASSWORD"), "from-env");
}

TEST_F(LoadEnvCredentialsTest, MissingVariablesNameTheFirst) {
  WriteFile(".env", "# nothing here\n");
  EXPECT_EQ(ErrorText(LoadEnvCredentials()), "GARMIN_EMAIL not found in .env file");
  // The e-mail is found this time, so the check moves on to the password, which is empty.
  WriteFile(".env", "GARMIN_EMAIL=me@example.com\nGARMIN_PASSWORD=\n");
  EXPECT_EQ(ErrorText(LoadEnvCredentials()), "GARMIN_PASSWORD not found in .env file");
}

TEST_F(LoadEnvCredentialsTest, EmptyDomainGivesTheDefault) {
  WriteFile(".env", "GARMIN_EMAIL=me@example.com\nGARMIN_PASSWORD=secret\nGARMIN_DOMAIN=  \n");
  const auto got = LoadEnvCredentials();
  ASSERT_TRUE(got) << ErrorText(got);
  EXPECT_EQ(got->domain, "garmin.com");
}

TEST_F(LoadEnvCredentialsTest, ReferencesSeeTheFileNotTheEnvironment) {
  ::setenv("GARMIN_DOMAIN", "env.example", 1);
  WriteFile(".env",
            "GARMIN_DOMAIN=file.example\nGARMIN_EMAIL=me@$GARMIN_DOMAIN\nGARMIN_PASSWORD=x\n");
  const auto got = LoadEnvCredentials();
  ASSERT_TRUE(got) << ErrorText(got);
  // The reference is looked up among the file's earlier statements, while the domain itself stays
  // what the environment held.
  EXPECT_EQ(got->email, "me@file.example");
  EXPECT_EQ(got->domain, "env.example");
}

}  // namespace
}  // namespace velto::credentials
