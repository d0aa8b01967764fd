// Whole runs behind an HTTP proxy (https_proxy), against the CONNECT proxy of the test
// support: a tunnel that works, one refused with 403, a proxy that is down and an address
// that does not parse. The proxy's own reply is never taken for the server's; the run ends at
// the step that failed with libcurl's cause, and the proxy's password never reaches the screen.
// Each case runs over HTTP/1.1 and over HTTP/2 inside the tunnel. An https proxy is trusted by
// the same settings as the server, and named when its certificate fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sandbox/sandbox.h"
#include "tests/e2e/velto_run_fixture.h"
#include "tests/support/connect_proxy.h"
#include "tests/support/http_versions.h"
#include "tests/support/temp_dir.h"

namespace velto::e2e {
namespace {

using test_support::ConnectProxy;
using ::testing::HasSubstr;

// Each TEST_P of this class runs once for each HTTP version given to the instantiation at the end
// of the file. The helpers build the expected texts from the sandbox's own addresses, so the tests
// can compare a whole error message and a whole CONNECT target.
class ProxyTest : public test_support::OverEachHttpVersion<VeltoRunTest> {
 protected:
  // "GET "https://<label>.localhost:<port><path>"", as transport errors name a request.
  std::string Named(const std::string& method, const std::string& label, const std::string& path) {
    // The path goes in without a query. The activities request carries one, "?limit=5&start=0",
    // yet the message expected for it closes the quote right after kActivitiesPath.
    return method + " \"" + sandbox().URL(label, path) + "\"";
  }
  // "<label>.localhost:<port>", a CONNECT's target.
  std::string Target(const std::string& label) {
    // An empty label means the bare domain, so the dot is added only after a real label:
    // Target("sso") is "sso." plus the domain, Target("") the domain alone.
    return (label.empty() ? "" : label + ".") + sandbox().Domain();
  }
  // The fatal message with libcurl's variable count of milliseconds replaced by N.
  static test_support::RunResult WithoutMillis(test_support::RunResult run) {
    // The run is taken by value, so the caller's result keeps its real text and only the copy
    // changes: "after 12 ms" becomes "after N ms". A message without such a count passes through
    // unchanged, which lets one loop use this for every case.
    static const std::regex millis(R"(after \d+ ms)");
    run.std_err = std::regex_replace(run.std_err, millis, "after N ms");
    return run;
  }
};

std::string Base64(const std::string& text) {
  // Base64 writes four characters for each three bytes begun, and EVP_EncodeBlock adds a NUL. For
  // 5 bytes, (5 + 2) / 3 is 2, so the buffer holds 8 characters and the NUL, 9 in all.
  std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  // The returned length leaves out the NUL. Without this cut it would stay in the string as a last
  // character and the comparison with the received header would fail.
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// The name OpenSSL looks the certificate of `pem` up by in a folder: "<subject hash>.0".
std::string HashedName(const std::string& pem) {
  // The memory BIO reads straight from `pem` and copies nothing, so the text must outlive it. The
  // two unique_ptrs free the BIO and the certificate on both ways out.
  std::unique_ptr<BIO, int (*)(BIO*)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                          BIO_free);
  std::unique_ptr<X509, void (*)(X509*)> cert(
      PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
  // Text that holds no readable certificate gives an empty name; hashing the null pointer is never
  // reached.
  if (!cert) return "";
  // The hash is padded to eight hex digits, as the lookup expects: 0x1a2b3c gives "001a2b3c.0".
  // Even a full 64-bit long needs only 16 digits, the two characters of ".0" and the NUL, well
  // within 32.
  char name[32];
  (void)std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(cert.get()));
  return name;
}

// The first half trusts the proxy's CA by file and then by folder, each with a sign-in and a reuse
// of its session. The second half takes that CA away and expects both kinds of run to fail before
// a CONNECT.
TEST_P(ProxyTest, AnHttpsProxyIsTrustedByTheSameSettingsAsTheServer) {
  ConnectProxy proxy(ConnectProxy::Mode::kTunnel, ConnectProxy::Transport::kTls);
  test_support::TempDir cas;
  WriteEnv();
  std::filesystem::create_directory(cas.path() / "proxy");
  // OpenSSL finds a CA in a folder by its file name alone, so under any other name the certificate
  // would not be found and the SSL_CERT_DIR case would fail.
  cas.Write("proxy/" + HashedName(proxy.CAPem()), proxy.CAPem());
  {
    // One run makes two kinds of TLS connection, to the proxy and, inside the tunnel, to the
    // server. SSL_CERT_FILE names a single file, so that file must hold both CAs.
    std::ifstream in(sandbox().CAFile());
    std::ostringstream both;
    both << in.rdbuf() << proxy.CAPem();
    cas.Write("both.pem", both.str());
  }
  const std::string https_proxy = "https_proxy=" + ProxyURL(proxy);
  const struct {
    const char* name;
    std::vector<std::string> env;
  } trusted[] = {
      {"SSL_CERT_FILE holds the proxy's CA",
       {https_proxy, "SSL_CERT_FILE=" + cas.File("both.pem")}},
      {"SSL_CERT_DIR holds the proxy's CA",
       {https_proxy, "SSL_CERT_FILE=" + sandbox().CAFile(), "SSL_CERT_DIR=" + cas.File("proxy")}},
  };
  for (const auto& c : trusted) {
    SCOPED_TRACE(c.name);
    // The second case would otherwise find the session of the first and never sign in.
    std::filesystem::remove(dir_.File(kSessionFile));
    // The proxy counts its tunnels across all cases, so each case compares with the count at its
    // own start.
    const std::size_t before = proxy.Connects().size();
    const auto& signin = Velto(c.env);
    EXPECT_EQ(signin.exit_status, 0) << signin.std_err;
    EXPECT_EQ(signin.std_err, "");
    EXPECT_EQ(Session(), SessionText("Bearer " + sandbox().IssuedAccessTokens().back()));
    const auto& reuse = Velto(c.env);
    EXPECT_EQ(reuse.exit_status, 0) << reuse.std_err;
    EXPECT_THAT(reuse.std_out, ::testing::StartsWith("Loaded existing session\n"));
    EXPECT_EQ(proxy.Connects().size(), before + 4);  // 3 hosts, then the API host again
  }

  // The server trusted, the proxy not: nothing goes through it, and the error names it.
  const std::string shown = "proxy https://<hidden>@127.0.0.1:" + std::to_string(proxy.Port()) +
                            ": SSL certificate problem: unable to get local issuer certificate";
  // Taken after the trusted runs: the two failing runs below must leave both counts exactly as
  // they are here.
  const std::size_t connects = proxy.Connects().size();
  const std::size_t requests = sandbox().Requests().size();
  const std::vector<std::string> untrusted = {https_proxy, "SSL_CERT_FILE=" + sandbox().CAFile()};
  std::filesystem::remove(dir_.File(kSessionFile));
  ExpectFatal(Velto(untrusted),
              "Login failed: authentication error: SSO login failed: failed to initialize SSO: " +
                  Named("GET", "sso", "/sso/embed") + ": " + shown);
  // With a session in place the run skips sign-in, so the same proxy failure now shows at the
  // activities request, and the file must survive it unchanged.
  const std::string session = WriteSession();
  ExpectFatal(Velto(untrusted), "Failed to get activities: HTTP error (0): : " +
                                    Named("GET", "connectapi", kActivitiesPath) + ": " + shown);
  EXPECT_EQ(Session(), session);
  EXPECT_EQ(proxy.Connects().size(), connects);
  EXPECT_EQ(sandbox().Requests().size(), requests);
}

// A certificate its CA signed for another name is no certificate of this proxy: the run stops
// before anything goes through it.
TEST_P(ProxyTest, AnHttpsProxyWhoseCertificateNamesAnotherHostIsRefused) {
  ConnectProxy proxy(ConnectProxy::Mode::kTunnel, ConnectProxy::Transport::kTlsOtherName);
  test_support::TempDir cas;
  WriteEnv();
  {
    // The proxy's CA is trusted here on purpose. With an unknown issuer the run would fail for
    // that reason, and the name check would not be what the test sees.
    std::ifstream in(sandbox().CAFile());
    std::ostringstream both;
    both << in.rdbuf() << proxy.CAPem();
    cas.Write("both.pem", both.str());
  }
  const std::vector<std::string> env = {"https_proxy=" + ProxyURL(proxy),
                                        "SSL_CERT_FILE=" + cas.File("both.pem")};
  const std::size_t requests = sandbox().Requests().size();
  ExpectFatal(Velto(env),
              "Login failed: authentication error: SSO login failed: failed to initialize SSO: " +
                  Named("GET", "sso", "/sso/embed") +
                  ": proxy https://<hidden>@127.0.0.1:" + std::to_string(proxy.Port()) +
                  ": SSL: no alternative certificate subject name matches target host name "
                  "'127.0.0.1'");
  // The TLS handshake with the proxy comes before the CONNECT, so a certificate refused there
  // leaves the proxy with no target to record.
  EXPECT_EQ(proxy.Connects().size(), 0u);
  EXPECT_EQ(sandbox().Requests().size(), requests);
  EXPECT_FALSE(std::filesystem::exists(dir_.File(kSessionFile)));
}

TEST_P(ProxyTest, ARunSignsInAndReusesItsSessionThroughTheTunnel) {
  ConnectProxy proxy(ConnectProxy::Mode::kTunnel);
  WriteEnv();
  const std::vector<std::string> env = {"https_proxy=" + ProxyURL(proxy)};
  const std::string credentials = "Basic " + Base64(std::string(kProxyUser) + ":" + kProxyPassword);

  const auto& signin = Velto(env);
  EXPECT_EQ(signin.exit_status, 0) << signin.std_err;
  EXPECT_THAT(signin.std_out, HasSubstr("1. Morning Run\n"));
  EXPECT_EQ(signin.std_err, "");
  EXPECT_EQ(Session(), SessionText("Bearer " + sandbox().IssuedAccessTokens().back()));
  // The matcher below ignores order but not number: one tunnel for each of the three hosts,
  // however many requests each one carries.
  std::vector<std::string> targets;
  for (const auto& connect : proxy.Connects()) {
    targets.push_back(connect.target);
    EXPECT_EQ(connect.proxy_authorization, credentials) << connect.target;
  }
  EXPECT_THAT(targets,
              ::testing::UnorderedElementsAre(Target("sso"), Target(""), Target("connectapi")));

  const auto& reuse = Velto(env);
  EXPECT_EQ(reuse.exit_status, 0) << reuse.std_err;
  EXPECT_THAT(reuse.std_out, ::testing::StartsWith("Loaded existing session\n"));
  // Three tunnels from the sign-in and one from the reuse. The ASSERT stops the test before back()
  // could be called on an empty list.
  ASSERT_EQ(proxy.Connects().size(), 4u);
  EXPECT_EQ(proxy.Connects().back().target, Target("connectapi"));
  // The proxy's credentials are the proxy's: none went through the tunnel.
  for (const auto& request : sandbox().Requests()) {
    EXPECT_FALSE(request.Header("Proxy-Authorization").has_value()) << request.path;
  }
  EXPECT_TRUE(sandbox().Failures().empty());
}

TEST_P(ProxyTest, AProxyThatFailsEndsTheRunAtTheFirstRequestWithItsCause) {
  ConnectProxy refusing(ConnectProxy::Mode::kRefuse);
  ConnectProxy down(ConnectProxy::Mode::kClosed);
  ConnectProxy tunnel(ConnectProxy::Mode::kTunnel);
  sandbox::Sandbox stranger;  // its CA is not the sandbox's
  WriteEnv();
  const std::string unknown_issuer =
      "SSL certificate problem: unable to get local issuer certificate";
  // Each cause is used twice, as the end of the sign-in message and as the end of the activities
  // message, so it must not depend on which request failed.
  const struct {
    const char* name;
    std::vector<std::string> env;
    std::string cause;
  } cases[] = {
      {"refused", {"https_proxy=" + ProxyURL(refusing)}, "CONNECT tunnel failed, response 403"},
      {"down, and named as the proxy",
       {"https_proxy=" + ProxyURL(down)},
       "proxy http://<hidden>@127.0.0.1:" + std::to_string(down.Port()) +
           ": Failed to connect to 127.0.0.1 port " + std::to_string(down.Port()) +
           " after N ms: Couldn't connect to server"},
      {"address that does not parse",
       {"https_proxy=http://" + std::string(kProxyUser) + ":" + kProxyPassword + "@[bad"},
       "Unsupported proxy syntax in 'http://<hidden>@[bad'"},
      {"upper-case variable, address that does not parse",
       {"HTTPS_PROXY=" + std::string(kProxyUser) + ":" + kProxyPassword + "@h@[bad"},
       "Unsupported proxy syntax in '<hidden>@[bad'"},
      // Without the marker these would read as a valid address with nothing wrong in it.
      {"password with an unencoded @",
       {"https_proxy=" + tunnel.URL(std::string(kProxyUser) + ":" + kProxyPassword + "@x")},
       "Unsupported proxy syntax in '" + tunnel.URL("<hidden>") + "'"},
      {"password with an unencoded #",
       {"https_proxy=" + tunnel.URL(std::string(kProxyUser) + ":" + kProxyPassword + "#x")},
       "Unsupported proxy syntax in '" + tunnel.URL("<hidden>") + "'"},
      {"password with a blank",
       {"https_proxy=" + tunnel.URL(std::string(kProxyUser) + ":" + kProxyPassword + " x")},
       "Unsupported proxy syntax in '" + tunnel.URL("<hidden>") + "'"},
      {"untrusted server behind a working proxy",
       {"https_proxy=" + ProxyURL(tunnel), "SSL_CERT_FILE=" + stranger.CAFile()},
       unknown_issuer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_.File(kSessionFile));
    // Without a session the first request is the one to the SSO host, so each cause must appear
    // there.
    ExpectFatal(WithoutMillis(Velto(c.env)),
                "Login failed: authentication error: SSO login failed: failed to initialize SSO: " +
                    Named("GET", "sso", "/sso/embed") + ": " + c.cause);
    EXPECT_EQ(Session(), std::nullopt);

    const std::string session = WriteSession();
    ExpectFatal(WithoutMillis(Velto(c.env)), "Failed to get activities: HTTP error (0): : " +
                                                 Named("GET", "connectapi", kActivitiesPath) +
                                                 ": " + c.cause);
    EXPECT_EQ(Session(), session);
  }
  // Nothing clears the sandbox's list in this test, so this covers all the cases together, in both
  // kinds of run.
  EXPECT_TRUE(sandbox().Requests().empty());
  // One CONNECT from the run without a session and one from the run with it: a refused tunnel is
  // not tried again.
  EXPECT_EQ(refusing.Connects().size(), 2u);
  // Four cases name this proxy, but the three with a malformed password must stop before
  // connecting. Both CONNECTs belong to the untrusted server, whose certificate is seen only once
  // the tunnel is open.
  EXPECT_EQ(tunnel.Connects().size(), 2u);
}

// no_proxy is libcurl's: a name matches itself and its subdomains, "*" matches every host.
TEST_P(ProxyTest, NoProxyNamesTheHostsThatBypassTheProxy) {
  // A proxy that refuses everything shows the route of each host: one that bypasses it is
  // answered, one that does not gets the 403 and leaves a CONNECT behind.
  ConnectProxy refusing(ConnectProxy::Mode::kRefuse);
  WriteEnv();
  const std::string refused = "CONNECT tunnel failed, response 403";
  // With "example.org,sso.localhost" the SSO host is reached directly. The refused CONNECT for the
  // bare domain does not end the run; the one for the API host does, so both targets are expected,
  // in that order.
  const struct {
    const char* no_proxy;
    std::optional<std::string> message;  // none: the run succeeds
    std::vector<std::string> through_proxy;
  } cases[] = {
      {"localhost", std::nullopt, {}},
      {"*", std::nullopt, {}},
      {"example.org,sso.localhost",
       "Login failed: authentication error: SSO login failed: "
       "failed to get OAuth1 token: " +
           Named("GET", "connectapi", kPreauthorizedPath) + ": " + refused,
       {Target(""), Target("connectapi")}},
      {"other.localhost",
       "Login failed: authentication error: SSO login failed: failed to initialize SSO: " +
           Named("GET", "sso", "/sso/embed") + ": " + refused,
       {Target("sso")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.no_proxy);
    std::filesystem::remove(dir_.File(kSessionFile));
    const std::size_t before = refusing.Connects().size();
    const auto& run =
        Velto({"https_proxy=" + ProxyURL(refusing), std::string("no_proxy=") + c.no_proxy});
    if (c.message) {
      ExpectFatal(run, *c.message);
    } else {
      EXPECT_EQ(run.exit_status, 0) << run.std_err;
    }
    std::vector<std::string> targets;
    // The proxy is shared by the cases, so only the entries added since `before` belong to this
    // run.
    for (std::size_t i = before; i < refusing.Connects().size(); ++i) {
      targets.push_back(refusing.Connects()[i].target);
    }
    EXPECT_EQ(targets, c.through_proxy);
  }
}

// A TEST_P is only a pattern; this line makes the actual tests from it, one for each version.
INSTANTIATE_TEST_SUITE_P(Over, ProxyTest, test_support::EachHttpVersion(),
                         test_support::HttpVersionName);

}  // namespace
}  // namespace velto::e2e
