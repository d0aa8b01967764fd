#include "credentials/env_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scratch_env.h"

namespace velto::credentials {
namespace {

using namespace std::string_literals;

class LoadEnvFileTest : public testing_support::ScratchEnvTest {
 protected:
  LoadEnvFileTest() : ScratchEnvTest({"VELTO_T_NUL", "VELTO_T_OK", "VELTO_T_SET"}) {}
};

TEST_F(LoadEnvFileTest, OpenAndReadFailuresNameOperationFileAndReason) {
  auto got = LoadEnvFile("absent.env");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error()->Error(), "open absent.env: no such file or directory");

  std::filesystem::create_directory("dir.env");
  got = LoadEnvFile("dir.env");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error()->Error(), "read dir.env: is a directory");
}

TEST_F(LoadEnvFileTest, SetsOnlyWhatTheEnvironmentLacksAndCanHold) {
  ::setenv("VELTO_T_SET", "kept", 1);
  WriteFile(".env", "VELTO_T_NUL=a\0b\nVELTO_T_OK=yes\nVELTO_T_SET=new\n=empty\n"s);
  const auto got = LoadEnvFile(".env");
  ASSERT_TRUE(got) << got.error()->Error();
  EXPECT_EQ(Env("VELTO_T_NUL"), std::nullopt);
  EXPECT_EQ(Env("VELTO_T_OK"), "yes");
  EXPECT_EQ(Env("VELTO_T_SET"), "kept");
}

}  // namespace
}  // namespace velto::credentials
