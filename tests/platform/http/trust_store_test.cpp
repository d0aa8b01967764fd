// The certificate store against the sandbox over real TLS: a bundle is read once for every
// connection that trusts it, by the first handshake, and a bundle that cannot be used says why
// in Velto's own words.
#include "platform/http/trust_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/http/http_client.h"
#include "sandbox/sandbox.h"
#include "tests/support/connect_proxy.h"
#include "tests/support/sandbox_fixture.h"
#include "tests/support/status_matchers.h"
#include "tests/support/temp_dir.h"

namespace velto::platform::http {
namespace {

using test_support::ErrorTextIs;
using test_support::IsOk;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

class TrustStoreTest : public test_support::SandboxTest {
 protected:
  // Through `trust`, with SSL_CERT_FILE naming `bundle`.
  errors::Result<Response> GetFrom(TrustStore& trust, const std::string& bundle,
                                   const std::string& host_label) {
    return GetUrl(trust, bundle, sandbox().URL(host_label, "/oauth_consumer.json"));
  }
  errors::Result<Response> GetUrl(TrustStore& trust, const std::string& bundle,
                                  const std::string& url) {
    auto request = NewRequest("GET", url);
    if (!request) return errors::Fail(request.error());
    Settings settings;
    settings.network.ssl_cert_file = bundle;
    settings.trust_store = &trust;
    Client client(settings);
    return client.Do(*request);
  }
  test_support::TempDir dir_;
};

TEST_F(TrustStoreTest, ABundleIsReadOnceForEveryConnectionThatTrustsIt) {
  const std::string bundle = dir_.File("bundle.pem");
  std::filesystem::copy_file(sandbox().CAFile(), bundle);
  TrustStore trust;
  ASSERT_THAT(GetFrom(trust, bundle, ""), IsOk());

  // The file now names another CA; the store read before still trusts the sandbox, over a
  // new connection (another host), while a store that reads the file anew does not.
  sandbox::Sandbox stranger;
  std::filesystem::copy_file(stranger.CAFile(), bundle,
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_THAT(GetFrom(trust, bundle, "connectapi"), IsOk());
  EXPECT_EQ(sandbox().Connections(), 2u);
  TrustStore fresh;
  EXPECT_THAT(GetFrom(fresh, bundle, "sso"), ErrorTextIs(HasSubstr("SSL certificate problem")));

  // Gone altogether: the choice was made once, so the store built from it still serves, while
  // a store that chooses anew names the file that is missing.
  std::filesystem::remove(bundle);
  EXPECT_THAT(GetFrom(trust, bundle, "sso"), IsOk());
  TrustStore after;
  EXPECT_THAT(GetFrom(after, bundle, ""),
              ErrorTextIs("GET \"" + sandbox().URL("", "/oauth_consumer.json") +
                          "\": SSL_CERT_FILE " + bundle + ": no such file or directory"));
}

TEST_F(TrustStoreTest, AConnectionIsReusedOnlyUnderTheTrustThatVerifiedIt) {
  const std::string ours = dir_.File("ours.pem");
  const std::string strangers = dir_.File("strangers.pem");
  std::filesystem::copy_file(sandbox().CAFile(), ours);
  sandbox::Sandbox stranger;
  std::filesystem::copy_file(stranger.CAFile(), strangers);
  TrustStore trust;
  ASSERT_THAT(GetFrom(trust, ours, ""), IsOk());

  // The connection to the sandbox is pooled now; a client that trusts only another CA, through
  // another store or through the same one, must verify anew and refuse it.
  TrustStore other;
  TrustStore* const stores[] = {&other, &trust};
  for (TrustStore* store : stores) {
    SCOPED_TRACE(store == &trust ? "the same store" : "another store");
    EXPECT_THAT(GetFrom(*store, strangers, ""), ErrorTextIs(HasSubstr("SSL certificate problem")));
  }
  const std::size_t connections = sandbox().Connections();
  EXPECT_THAT(GetFrom(trust, ours, ""), IsOk());
  EXPECT_EQ(sandbox().Connections(), connections);  // reused under the trust that verified it
}

TEST_F(TrustStoreTest, ABundleThatCannotBeUsedIsNamedWithItsReason) {
  const std::string empty = dir_.File("empty.pem");
  const std::string text = dir_.File("notes.txt");
  const std::string broken = dir_.File("broken.pem");
  dir_.Write("empty.pem", "");
  dir_.Write("notes.txt", "no certificate here\n");
  dir_.Write("broken.pem", "-----BEGIN CERTIFICATE-----\nnot base64!\n-----END CERTIFICATE-----\n");
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {empty, "no certificates found"},
      {text, "no certificates found"},
      {broken, "bad base64 decode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TrustStore trust;
    EXPECT_THAT(GetFrom(trust, c.file, ""),
                ErrorTextIs("GET \"" + sandbox().URL("", "/oauth_consumer.json") +
                            "\": SSL_CERT_FILE " + c.file + ": " + c.reason));
  }
  EXPECT_TRUE(sandbox().Requests().empty());
}

TEST_F(TrustStoreTest, TheBundleIsReadByTheFirstHandshakeAndOnlyOnce) {
  const std::string bundle = dir_.File("bundle.pem");
  dir_.Write("bundle.pem", "");
  TrustStore trust;
  // No handshake, no reading: the server that is not there is what the exchange says.
  const test_support::ConnectProxy nowhere(test_support::ConnectProxy::Mode::kClosed);
  const std::string url = "https://localhost:" + std::to_string(nowhere.Port()) + "/";
  EXPECT_THAT(GetUrl(trust, bundle, url),
              ErrorTextIs(AllOf(HasSubstr("Failed to connect"), Not(HasSubstr("SSL_CERT_FILE")))));

  // So the file as it is at the first handshake is what the store holds.
  std::filesystem::copy_file(sandbox().CAFile(), bundle,
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_THAT(GetFrom(trust, bundle, ""), IsOk());

  // A reading that failed is not made again: the file mended later changes nothing, and no
  // later exchange gets as far as a request.
  TrustStore failed;
  dir_.Write("bundle.pem", "");
  const std::string unread = "SSL_CERT_FILE " + bundle + ": no certificates found";
  EXPECT_THAT(GetFrom(failed, bundle, "sso"), ErrorTextIs(HasSubstr(unread)));
  std::filesystem::copy_file(sandbox().CAFile(), bundle,
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_THAT(GetFrom(failed, bundle, "connectapi"), ErrorTextIs(HasSubstr(unread)));
  EXPECT_EQ(sandbox().Requests().size(), 1u);
}

}  // namespace
}  // namespace velto::platform::http
