// The settings a user copies to start from: .env.example and the README's snippet for the real
// service. As they stand they give every variable they set empty text, so they name no account
// and no address, and a run in a folder holding one stops at the missing e-mail before it sends
// anything.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "credentials/env_parser.h"
#include "tests/e2e/velto_run_fixture.h"
#include "tests/support/status_matchers.h"

namespace velto::e2e {
namespace {

using test_support::IsOk;

std::string ReadSourceFile(const std::string& name) {
  std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text of the first ```sh block after the line `heading` of a Markdown text.
std::optional<std::string> ShellBlockAfter(const std::string& markdown,
                                           const std::string& heading) {
  const std::size_t at = markdown.find("\n" + heading + "\n");
  if (at == std::string::npos) return std::nullopt;
  const std::string open = "\n```sh\n";
  const std::size_t start = markdown.find(open, at);
  if (start == std::string::npos) return std::nullopt;
  const std::size_t body = start + open.size();
  const std::size_t end = markdown.find("\n```\n", body - 1);
  if (end == std::string::npos) return std::nullopt;
  return markdown.substr(body, end + 1 - body);
}

using ExamplesTest = VeltoRunTest;

TEST_F(ExamplesTest, ACopiedExampleSetsNothingAndStopsAtTheMissingEmail) {
  const auto snippet =
      ShellBlockAfter(ReadSourceFile("README.md"), "## Using it against the real service");
  ASSERT_TRUE(snippet.has_value()) << "README.md has no sh block under its real-service heading";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {".env.example", ReadSourceFile(".env.example")},
      {"README.md", *snippet},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto vars = credentials::ParseEnv(c.text);
    ASSERT_THAT(vars, IsOk());
    for (const auto& [key, value] : *vars) EXPECT_EQ(value, "") << key;
    dir_.Write(".env", c.text);
    const auto& run = Velto();
    ExpectFatal(run, "Failed to load credentials: GARMIN_EMAIL not found in .env file");
    EXPECT_EQ(run.std_out, "");
  }
}

}  // namespace
}  // namespace velto::e2e
