// Which certificates a run trusts, with the machine's own store replaced: each case runs in a
// private mount namespace with an empty tmpfs over the folders of libcurl's default bundle
// file and default folder, so only what the case puts there or names is trusted, or with a
// copy of the machine's store that holds the sandbox's CA as well. That takes root (unshare
// -m); elsewhere the cases are skipped with a message.
//
// With neither variable the system's hashed folder is looked in, and its bundle read only
// where the folder holds no hashed name; a missing file or folder the user named is an error
// naming it, and with no store at all the error names the missing bundle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sandbox/sandbox.h"
#include "tests/e2e/velto_run_fixture.h"
#include "tests/support/ca_files.h"

namespace velto::e2e {
namespace {

namespace fs = std::filesystem;

// A program on PATH, or empty.
std::string OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const fs::path candidate = fs::path(rest.substr(0, colon)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
  }
  return "";
}

// Whether `dir` holds a name OpenSSL looks a certificate up by ("<hash>.0").
bool ExistsWithHashedNames(const std::string& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() == 10 && name[8] == '.' && name[9] == '0') return true;
  }
  return false;
}

// What the store holds during a case: nothing, only the sandbox's CA in the bundle or in the
// folder, or the machine's own CAs with the sandbox's added to both (as update-ca-certificates
// adds one) or to the bundle alone (as an edit by hand would).
enum class Hidden { kEmpty, kBundle, kFolder, kSystemAndCA, kSystemAndCAInBundleOnly };

class TrustTest : public VeltoRunTest {
 protected:
  void SetUp() override {
    VeltoRunTest::SetUp();
    unshare_ = OnPath("unshare");
    store_ = test_support::CurlDefaultCaStore();
    if (::geteuid() != 0 || unshare_.empty()) {
      GTEST_SKIP() << "hiding the machine's certificates needs root and unshare -m";
    }
    if (store_.file.empty() && store_.dir.empty()) GTEST_SKIP() << "libcurl names no store";
    const auto probe = test_support::Run(unshare_, {"-m", "true"}, dir_.path().string(), {}, 10);
    if (probe.exit_status != 0) {
      GTEST_SKIP() << "no private mount namespace here: " << probe.std_err;
    }
    hashed_dir_ = own_.path() / "hashed";
    fs::create_directory(hashed_dir_);
    fs::copy_file(sandbox().CAFile(),
                  hashed_dir_ / test_support::HashedCertName(sandbox().CAFile()));
  }

  // velto with `env`, the store hidden and holding what `hidden` says, of the CA in `ca_file`
  // (empty: the sandbox's).
  const test_support::RunResult& HiddenStoreVelto(std::vector<std::string> env, Hidden hidden,
                                                  std::string ca_file = "") {
    if (ca_file.empty()) ca_file = sandbox().CAFile();
    std::set<std::string> folders;
    if (!store_.file.empty()) folders.insert(fs::path(store_.file).parent_path().string());
    if (!store_.dir.empty()) folders.insert(store_.dir);
    std::string script = "set -e\n";
    const std::string ca = "'" + ca_file + "'";
    const bool system =
        hidden == Hidden::kSystemAndCA || hidden == Hidden::kSystemAndCAInBundleOnly;
    if (system) {
      const std::string copy = "'" + (own_.path() / "store").string() + "'";
      script += "rm -rf " + copy + " && cp -a '" + store_.dir + "' " + copy + "\n";
      script +=
          "cat " + ca + " >> " + copy + "/'" + fs::path(store_.file).filename().string() + "'\n";
      if (hidden == Hidden::kSystemAndCA) {
        script += "cp " + ca + " " + copy + "/'" + test_support::HashedCertName(ca_file) + "'\n";
      }
      script += "mount --bind " + copy + " '" + store_.dir + "'\n";
    } else {
      for (const auto& folder : folders) script += "mount -t tmpfs tmpfs '" + folder + "'\n";
    }
    if (hidden == Hidden::kBundle) script += "cp " + ca + " '" + store_.file + "'\n";
    if (hidden == Hidden::kFolder) {
      script +=
          "cp " + ca + " '" + store_.dir + "/" + test_support::HashedCertName(ca_file) + "'\n";
    }
    script += "exec \"$0\"\n";
    const char* path = std::getenv("PATH");
    env.push_back(std::string("PATH=") + (path != nullptr ? path : ""));
    return KeepRun(test_support::Run(
        unshare_, {"-m", "--propagation", "private", "sh", "-c", script, VELTO_BINARY},
        dir_.path().string(), env, 60));
  }

  std::string unshare_;
  test_support::DefaultCaStore store_;
  test_support::TempDir own_;  // the test's certificate folder, outside the hidden store
  fs::path hashed_dir_;
};

TEST_F(TrustTest, EachVariableReplacesOnlyItsOwnDefault) {
  WriteEnv();
  const std::string ca = sandbox().CAFile();
  fs::create_directory(own_.path() / "empty");
  const std::string two_folders = own_.File("empty") + ":" + hashed_dir_.string();
  const struct {
    const char* name;
    std::vector<std::string> env;
    Hidden hidden;
  } cases[] = {
      {"SSL_CERT_FILE alone", {"SSL_CERT_FILE=" + ca}, Hidden::kEmpty},
      {"SSL_CERT_DIR alone", {"SSL_CERT_DIR=" + hashed_dir_.string()}, Hidden::kEmpty},
      {"both", {"SSL_CERT_FILE=" + ca, "SSL_CERT_DIR=" + hashed_dir_.string()}, Hidden::kEmpty},
      {"SSL_CERT_DIR a list, the CA in its second folder",
       {"SSL_CERT_DIR=" + two_folders},
       Hidden::kEmpty},
      {"neither: the system's bundle", {}, Hidden::kBundle},
      {"neither: the system's folder", {}, Hidden::kFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_.File(kSessionFile));
    const auto& run = HiddenStoreVelto(c.env, c.hidden);
    EXPECT_EQ(run.exit_status, 0) << run.std_out << run.std_err;
    EXPECT_EQ(run.std_err, "");
    EXPECT_EQ(Session(), SessionText("Bearer " + sandbox().IssuedAccessTokens().back()));
  }
}

// The machine's store as update-ca-certificates leaves it, the sandbox's CA added: trusted with
// no variable set, by lookup in the folder. A CA added to the bundle alone is not, while the
// folder holds hashed names: the bundle is not read then.
TEST_F(TrustTest, TheSystemStoreIsReadByItsHashedFolder) {
  if (fs::path(store_.file).parent_path() != fs::path(store_.dir) ||
      !ExistsWithHashedNames(store_.dir)) {
    GTEST_SKIP() << "the system's bundle is not inside its hashed folder here";
  }
  WriteEnv();
  const auto& signin = HiddenStoreVelto({}, Hidden::kSystemAndCA);
  EXPECT_EQ(signin.exit_status, 0) << signin.std_out << signin.std_err;
  EXPECT_EQ(signin.std_err, "");
  EXPECT_EQ(Session(), SessionText("Bearer " + sandbox().IssuedAccessTokens().back()));
  const auto& reuse = HiddenStoreVelto({}, Hidden::kSystemAndCA);
  EXPECT_EQ(reuse.exit_status, 0) << reuse.std_err;
  EXPECT_THAT(reuse.std_out, ::testing::StartsWith("Loaded existing session\n"));
  EXPECT_THAT(reuse.std_out, ::testing::HasSubstr("1. Morning Run\n"));

  fs::remove(dir_.File(kSessionFile));
  const std::size_t requests = sandbox().Requests().size();
  ExpectFatal(HiddenStoreVelto({}, Hidden::kSystemAndCAInBundleOnly),
              "Login failed: authentication error: SSO login failed: failed to initialize SSO: "
              "GET \"" +
                  sandbox().URL("sso", "/sso/embed") +
                  "\": SSL certificate problem: unable to get local issuer certificate");
  EXPECT_EQ(sandbox().Requests().size(), requests);
}

// An https proxy is trusted as the server is: its CA in the system's folder counts where the
// system's store does, and not where both variables replace it.
TEST_F(TrustTest, AnHttpsProxyIsTrustedByTheSameChoice) {
  test_support::ConnectProxy proxy(test_support::ConnectProxy::Mode::kTunnel,
                                   test_support::ConnectProxy::Transport::kTls);
  own_.Write("proxy-ca.pem", proxy.CAPem());
  WriteEnv();
  const std::string https_proxy = "https_proxy=" + proxy.URL();
  const std::string cert_file = "SSL_CERT_FILE=" + sandbox().CAFile();
  const auto& trusted =
      HiddenStoreVelto({https_proxy, cert_file}, Hidden::kFolder, own_.File("proxy-ca.pem"));
  EXPECT_EQ(trusted.exit_status, 0) << trusted.std_err;
  EXPECT_EQ(proxy.Connects().size(), 3u);

  fs::remove(dir_.File(kSessionFile));
  ExpectFatal(HiddenStoreVelto({https_proxy, cert_file, "SSL_CERT_DIR=" + hashed_dir_.string()},
                               Hidden::kBundle, own_.File("proxy-ca.pem")),
              "Login failed: authentication error: SSO login failed: failed to initialize SSO: "
              "GET \"" +
                  sandbox().URL("sso", "/sso/embed") + "\": proxy " + proxy.URL() +
                  ": SSL certificate problem: unable to get local issuer certificate");
  EXPECT_EQ(proxy.Connects().size(), 3u);
}

TEST_F(TrustTest, AMissingStoreIsAnErrorThatNamesIt) {
  WriteEnv();
  const std::string missing_file = own_.File("missing.pem");
  const std::string missing_dir = own_.File("missing");
  const std::string failed =
      "Login failed: authentication error: SSO login failed: failed to initialize SSO: GET \"" +
      sandbox().URL("sso", "/sso/embed") + "\": ";
  const struct {
    const char* name;
    std::vector<std::string> env;
    Hidden hidden;  // the sandbox's CA in the system's store, where a fallback would find it
    std::string cause;
  } cases[] = {
      {"SSL_CERT_FILE missing",
       {"SSL_CERT_FILE=" + missing_file},
       Hidden::kBundle,
       "SSL_CERT_FILE " + missing_file + ": no such file or directory"},
      {"SSL_CERT_DIR missing",
       {"SSL_CERT_DIR=" + missing_dir},
       Hidden::kBundle,
       "SSL_CERT_DIR " + missing_dir + ": no such file or directory"},
      {"SSL_CERT_DIR a list, its second folder missing",
       {"SSL_CERT_DIR=" + hashed_dir_.string() + ":" + missing_dir},
       Hidden::kBundle,
       "SSL_CERT_DIR " + missing_dir + ": no such file or directory"},
      {"SSL_CERT_DIR a file",
       {"SSL_CERT_DIR=" + sandbox().CAFile()},
       Hidden::kBundle,
       "SSL_CERT_DIR " + sandbox().CAFile() + ": not a directory"},
      {"no store at all",
       {},
       Hidden::kEmpty,
       "error reading certificate file " + store_.file + ": no such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_.File(kSessionFile));
    ExpectFatal(HiddenStoreVelto(c.env, c.hidden), failed + c.cause);
    EXPECT_EQ(Session(), std::nullopt);
  }
  EXPECT_TRUE(sandbox().Requests().empty());
}

}  // namespace
}  // namespace velto::e2e
