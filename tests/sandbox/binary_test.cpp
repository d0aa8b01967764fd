// velto-sandbox, the binary: the protocol its --http flag allows, and the line it logs on
// standard output for each connection (the demo reads it).
#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace velto::sandbox {
namespace {

// The HTTP version libcurl got for `url`, offering h2 and http/1.1; 0 when the request failed.
long VersionGot(const std::string& url, const std::string& ca_file) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION,
      +[](char*, size_t size, size_t count, void*) { return size * count; });
  long version = 0;
  if (curl_easy_perform(curl) == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
  }
  curl_easy_cleanup(curl);
  return version;
}

// Waits up to ten seconds for `file` to hold text; that text.
std::string AwaitText(const test_support::TempDir& dir, const std::string& file) {
  for (int i = 0; i < 1000; ++i) {
    const std::string text = dir.Read(file);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

TEST(SandboxBinary, ServesTheProtocolItsFlagAllowsAndLogsEachConnection) {
  const struct {
    std::vector<std::string> flags;
    long version;
    std::string logged;
  } cases[] = {
      {{}, CURL_HTTP_VERSION_2_0, "HTTP/2"},
      {{"--http", "1.1"}, CURL_HTTP_VERSION_1_1, "HTTP/1.1"},
      {{"--http", "2"}, CURL_HTTP_VERSION_2_0, "HTTP/2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged + (c.flags.empty() ? " by default" : " forced"));
    test_support::TempDir dir;
    // A shell starts the sandbox and notes its process id, so that it can be stopped here.
    std::vector<std::string> args = {
        "-c", "\"$@\" & echo $! >pid; wait", "sh", VELTO_SANDBOX_BINARY, "--dir", "state"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    test_support::RunResult result;
    std::thread sandbox(
        [&] { result = test_support::Run("/bin/sh", args, dir.path().string(), {}, 30); });
    const std::string port = AwaitText(dir, "state/port");
    const std::string pid = AwaitText(dir, "pid");
    EXPECT_EQ(
        VersionGot("https://localhost:" + port.substr(0, port.size() - 1) + "/oauth_consumer.json",
                   dir.File("state/ca.pem")),
        c.version);
    if (!pid.empty()) kill(std::stoi(pid), SIGTERM);
    sandbox.join();
    ASSERT_FALSE(port.empty()) << result.std_out << result.std_err;
    EXPECT_EQ(result.exit_status, 0) << result.std_err;
    EXPECT_THAT(
        result.std_out,
        ::testing::MatchesRegex(
            "velto-sandbox listening on https://localhost:" + port.substr(0, port.size() - 1) +
            "\nvelto-sandbox: connection 127\\.0\\.0\\.1:[0-9]+: " + c.logged + "\n"));
  }
}

}  // namespace
}  // namespace velto::sandbox
