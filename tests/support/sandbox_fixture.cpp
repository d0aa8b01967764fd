/*
 * Builds the sandbox in SetUp, not in a constructor, so that a derived fixture's SandboxConfig()
 * takes effect.
 */
#include "tests/support/sandbox_fixture.h"

namespace velto::test_support {

void SandboxTest::SetUp() {
  sandbox_ = std::make_unique<velto::sandbox::Sandbox>(SandboxConfig());
  base_ = {};
  base_.network.ssl_cert_file = sandbox_->CAFile();
}

void SandboxTest::TearDown() { sandbox_.reset(); }

}  // namespace velto::test_support
