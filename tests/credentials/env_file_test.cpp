/*
 * Checks that LoadEnvFile names the failed operation when a file cannot be opened or read, and
 * that from a good file it sets just the variables the environment lacks and returns their names.
 */
#include "credentials/env_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/scratch_env.h"
#include "tests/support/status_matchers.h"

namespace velto::credentials {
namespace {

using namespace std::string_literals;
using test_support::ErrorTextIs;
using test_support::IsOk;

class LoadEnvFileTest : public test_support::ScratchEnvTest {
 protected:
  LoadEnvFileTest() : ScratchEnvTest({"VELTO_T_NUL", "VELTO_T_OK", "VELTO_T_SET"}) {}
};

TEST_F(LoadEnvFileTest, OpenAndReadFailuresNameOperationFileAndReason) {
  EXPECT_THAT(LoadEnvFile("absent.env"), ErrorTextIs("open absent.env: no such file or directory"));

  std::filesystem::create_directory("dir.env");
  // On Linux a directory can be opened for reading and only the read fails, hence "read" here and
  // not "open".
  EXPECT_THAT(LoadEnvFile("dir.env"), ErrorTextIs("read dir.env: is a directory"));
}

TEST_F(LoadEnvFileTest, SetsOnlyWhatTheEnvironmentLacksAndCanHold) {
  ::setenv("VELTO_T_SET", "kept", 1);
  // The s suffix keeps the text past the \0; as a plain literal it would end at VELTO_T_NUL=a. An
  // environment value cannot hold that byte, so the variable stays unset.
  WriteFile(".env", "VELTO_T_NUL=a\0b\nVELTO_T_OK=yes\nVELTO_T_SET=new\n=empty\n"s);
  const auto set = LoadEnvFile(".env");
  ASSERT_THAT(set, IsOk());
  EXPECT_THAT(*set, testing::ElementsAre("VELTO_T_OK"));  // what it set, nothing it passed over
  EXPECT_EQ(Env("VELTO_T_NUL"), std::nullopt);
  EXPECT_EQ(Env("VELTO_T_OK"), "yes");
  EXPECT_EQ(Env("VELTO_T_SET"), "kept");
}

}  // namespace
}  // namespace velto::credentials
