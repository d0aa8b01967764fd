// SandboxTest: a GoogleTest fixture that gives each test a fresh, running sandbox and the HTTP
// settings base that trusts its CA (SSL_CERT_FILE naming it, as a run's settings would).
//
//   class SignInTest : public velto::test_support::SandboxTest {};
//   TEST_F(SignInTest, Works) { ... NewClient(sandbox().Domain(), base()) ... sandbox().Requests()
//   }
//
// A fixture that needs other settings overrides SandboxConfig(); one that overrides SetUp() or
// TearDown() calls the base version.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/http/base_settings.h"
#include "platform/http/http_client.h"
#include "sandbox/sandbox.h"
namespace velto::test_support {

class SandboxTest : public ::testing::Test {
 protected:
  virtual velto::sandbox::Config SandboxConfig() const { return {}; }

  void SetUp() override;
  void TearDown() override;

  velto::sandbox::Sandbox& sandbox() { return *sandbox_; }
  // The base of every client of the test: trusts the sandbox's CA, nothing else set.
  const platform::http::BaseSettings& base() const { return base_; }
  // Client settings over base().
  platform::http::Settings sandbox_settings() const {
    platform::http::Settings settings;
    static_cast<platform::http::BaseSettings&>(settings) = base_;
    return settings;
  }

 private:
  std::unique_ptr<velto::sandbox::Sandbox> sandbox_;
  platform::http::BaseSettings base_;
};

}  // namespace velto::test_support
