#include "tests/support/sandbox_fixture.h"

namespace velto::test_support {

void SandboxTest::SetUp() {
  sandbox_ = std::make_unique<velto::sandbox::Sandbox>(SandboxConfig());
  cert_file_ = std::make_unique<ScopedEnv>("SSL_CERT_FILE", sandbox_->CAFile());
}

void SandboxTest::TearDown() {
  cert_file_.reset();
  sandbox_.reset();
}

}  // namespace velto::test_support
