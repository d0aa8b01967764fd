// OverEachHttpVersion: runs the tests of a sandbox fixture once over HTTP/1.1 and once over
// HTTP/2, the parameter forcing the sandbox's protocol; when a test ends, every request the
// sandbox recorded must have come over that protocol.
//
//   class RunTest : public test_support::OverEachHttpVersion<test_support::SignInTest> {};
//   TEST_P(RunTest, SignsIn) { ... if (Http2()) ... }
//   INSTANTIATE_TEST_SUITE_P(Over, RunTest, test_support::EachHttpVersion(),
//                            test_support::HttpVersionName);
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "sandbox/sandbox.h"

namespace velto::test_support {

template <typename Base>
class OverEachHttpVersion : public Base,
                            public ::testing::WithParamInterface<sandbox::HttpVersions> {
 protected:
  sandbox::Config SandboxConfig() const override {
    sandbox::Config config = Base::SandboxConfig();
    config.http = this->GetParam();
    return config;
  }
  void TearDown() override {
    for (const auto& request : this->sandbox().Requests()) {
      EXPECT_EQ(request.version, Version()) << request.method << " " << request.path;
    }
    Base::TearDown();
  }

  bool Http2() const { return this->GetParam() == sandbox::HttpVersions::kOnlyHttp2; }
  // As the sandbox records it: "HTTP/1.1" or "HTTP/2".
  std::string Version() const { return Http2() ? "HTTP/2" : "HTTP/1.1"; }
};

// The parameters: HTTP/1.1, then HTTP/2.
inline auto EachHttpVersion() {
  return ::testing::Values(sandbox::HttpVersions::kOnlyHttp11, sandbox::HttpVersions::kOnlyHttp2);
}

// "Http11" or "Http2", for the names of the tests.
inline std::string HttpVersionName(const ::testing::TestParamInfo<sandbox::HttpVersions>& info) {
  return info.param == sandbox::HttpVersions::kOnlyHttp2 ? "Http2" : "Http11";
}

}  // namespace velto::test_support

namespace velto::sandbox {

// For GoogleTest's names of the parameters.
inline void PrintTo(HttpVersions versions, std::ostream* out) {
  switch (versions) {
    case HttpVersions::kBoth:
      *out << "HTTP/2 or HTTP/1.1";
      return;
    case HttpVersions::kOnlyHttp11:
      *out << "HTTP/1.1";
      return;
    case HttpVersions::kOnlyHttp2:
      *out << "HTTP/2";
      return;
  }
}

}  // namespace velto::sandbox
