// Test fixture: a fresh working directory and a saved set of environment variables.
//
// The test runs inside a new temporary directory; the named variables start unset. On tear
// down the previous working directory and the variables' previous values come back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace velto::test_support {

class ScratchEnvTest : public ::testing::Test {
 protected:
  explicit ScratchEnvTest(std::vector<std::string> names) : names_(std::move(names)) {}

  void SetUp() override {
    for (const auto& name : names_) {
      unset_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    }
    previous_dir_ = std::filesystem::current_path();
    dir_ = std::make_unique<TempDir>();
    std::filesystem::current_path(dir_->path());
  }

  void TearDown() override {
    std::filesystem::current_path(previous_dir_);
    dir_.reset();
    unset_.clear();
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
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<ScopedEnv>> unset_;
  std::filesystem::path previous_dir_;
  std::unique_ptr<TempDir> dir_;
};

}  // namespace velto::test_support
