// SandboxTest: a GoogleTest fixture that gives each test a fresh, running sandbox and points
// SSL_CERT_FILE at its CA for the duration of the test (the previous value, or its absence, is
// restored afterwards).
//
//   class SignInTest : public velto::test_support::SandboxTest {};
//   TEST_F(SignInTest, Works) { ... sandbox().Domain() ... sandbox().Requests() ... }
//
// A fixture that needs other settings overrides SandboxConfig(); one that overrides SetUp() or
// TearDown() calls the base version.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "sandbox/sandbox.h"
#include "tests/support/scoped_env.h"

namespace velto::test_support {

class SandboxTest : public ::testing::Test {
 protected:
  virtual velto::sandbox::Config SandboxConfig() const { return {}; }

  void SetUp() override;
  void TearDown() override;

  velto::sandbox::Sandbox& sandbox() { return *sandbox_; }

 private:
  std::unique_ptr<velto::sandbox::Sandbox> sandbox_;
  std::unique_ptr<ScopedEnv> cert_file_;
};

}  // namespace velto::test_support
