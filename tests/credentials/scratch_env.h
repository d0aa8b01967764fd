// Test fixture: a fresh working directory and a saved set of environment variables.
//
// The test runs inside a new temporary directory; the named variables start unset. On tear
// down the previous working directory and the variables' previous values come back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velto::credentials::testing_support {

class ScratchEnvTest : public ::testing::Test {
 protected:
  explicit ScratchEnvTest(std::vector<std::string> names) {
    for (auto& name : names) {
      const char* value = std::getenv(name.c_str());
      saved_.emplace_back(std::move(name),
                          value ? std::optional<std::string>(value) : std::optional<std::string>());
    }
  }

  void SetUp() override {
    for (const auto& [name, value] : saved_) ::unsetenv(name.c_str());
    previous_dir_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "velto-env-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }

  void TearDown() override {
    std::filesystem::current_path(previous_dir_);
    std::filesystem::remove_all(dir_);
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  static void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }

  // The variable's value, or nothing when it is unset.
  static std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  std::filesystem::path previous_dir_;
  std::filesystem::path dir_;
};

}  // namespace velto::credentials::testing_support
