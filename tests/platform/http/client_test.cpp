// The HTTPS client against the sandbox over real TLS on loopback: what goes on the wire, how
// bodies are delivered, the redirect rules, the cookie jar, trust, connection reuse, the
// security settings that must not fail open and the largest request head sent.
#include "platform/http/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sandbox/sandbox.h"
#include "tests/support/connect_proxy.h"
#include "tests/support/sandbox_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/status_matchers.h"
#include "tests/support/temp_dir.h"

namespace velto::platform::http {
namespace {

using sandbox::Reply;
using test_support::ErrorTextIs;
using test_support::IsOk;
using ::testing::HasSubstr;

class HttpClientTest : public velto::test_support::SandboxTest {
 protected:
  Request Get(const std::string& host_label, const std::string& path) {
    auto request = NewRequest("GET", sandbox().URL(host_label, path));
    EXPECT_TRUE(request.has_value());
    return *request;
  }
};

TEST_F(HttpClientTest, SendsExactlyTheCallersHeadersAndCollectsARefusedBody) {
  sandbox().Script("connectapi", "/probe", Reply{401, "no entry", {}});
  Request request = Get("connectapi", "/probe?limit=5&start=0");
  request.Set("Authorization", "");
  request.Set("User-Agent", "probe/1");
  Client client(sandbox_settings());
  auto response = client.Do(request);
  ASSERT_THAT(response, IsOk());
  EXPECT_EQ(response->status, 401);
  EXPECT_EQ(response->body, "no entry");

  const auto sent = sandbox().RequestsTo("connectapi", "/probe");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].query, "limit=5&start=0");
  EXPECT_EQ(sent[0].Header("Authorization"), std::optional<std::string>(""));
  EXPECT_EQ(sent[0].Header("User-Agent"), std::optional<std::string>("probe/1"));
  EXPECT_FALSE(sent[0].Header("Expect").has_value());
  EXPECT_FALSE(sent[0].Header("Content-Type").has_value());
}

TEST_F(HttpClientTest, StreamsA200BodyAndStopsWhenTheSinkHasEnough) {
  sandbox().Script("", "/big", Reply{200, std::string(1 << 20, 'x'), {}});
  std::size_t seen = 0;
  Client client(sandbox_settings());
  auto response = client.Do(Get("", "/big"), StreamOn200([&seen](std::string_view chunk) {
                              seen += chunk.size();
                              return seen < 1000;  // enough after the first piece
                            }));
  ASSERT_THAT(response, IsOk());
  EXPECT_EQ(response->status, 200);
  EXPECT_TRUE(response->body.empty());
  EXPECT_GT(seen, 0u);
  EXPECT_LT(seen, std::size_t{1} << 20);
}

// After its sink stops, a drained body is read on for 65536 bytes and dropped, so a body that
// ends there keeps its connection; the chunk that passes them stops the reading.
TEST(DrainAfterTest, ReadsOn64KiBPastTheSinksStopAndNoFurther) {
  const struct {
    const char* name;
    std::vector<std::size_t> chunks;  // sizes; the sink takes the first and stops
    std::vector<bool> read_on;        // what the drained sink answers to each
  } cases[] = {
      {"the rest in one chunk of 64 KiB", {10, 65536, 1}, {true, true, false}},
      {"one byte past in one chunk", {10, 65537}, {true, false}},
      {"the rest in pieces", {10, 32768, 32767, 1, 1}, {true, true, true, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int taken = 0;
    Sink drained = DrainAfter([&taken](std::string_view) {
      ++taken;
      return false;
    });
    std::vector<bool> answers;
    answers.reserve(c.chunks.size());
    for (const std::size_t size : c.chunks) answers.push_back(drained(std::string(size, 'x')));
    EXPECT_EQ(answers, c.read_on);
    EXPECT_EQ(taken, 1);
  }
}

// A body collected into memory is bounded, each kind of collection by its own rule; a body
// streamed into a sink is delivered whole, however long.
TEST_F(HttpClientTest, ACollectedBodyIsBoundedAndAStreamedOneIsNot) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  std::size_t streamed = 0;
  const Sink count = [&streamed](std::string_view chunk) {
    streamed += chunk.size();
    return true;
  };
  const struct {
    const char* name;
    int status;
    std::size_t size;  // "body:" and filler bytes
    BodyChooser choose;
    std::size_t kept;  // the bytes of Response::body
    bool too_large;
    std::size_t streamed = 0;
  } cases[] = {
      {"whole at the bound", 200, 16 * kMiB, {}, 16 * kMiB, false},
      {"whole past the bound", 200, 16 * kMiB + 1, {}, 0, true},
      {"an error page read whole past the bound", 500, 16 * kMiB + 1, {}, 0, true},
      {"a refusal within the prefix", 500, kMiB, StreamOn200(count), kMiB, false},
      {"a refusal past the prefix", 503, 200 * kMiB, StreamOn200(count), kMiB, false},
      {"a 200 to stream past the bound", 200, 20 * kMiB, StreamOn200(count), 0, false, 20 * kMiB},
      {"a 200 to read whole past the bound", 200, 16 * kMiB + 1, WholeOn200(), 0, true},
      {"a refusal of a whole read past the prefix", 401, 2 * kMiB, WholeOn200(), kMiB, false},
  };
  const std::string head = "body:";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    streamed = 0;
    sandbox().Script("", "/body", Reply{.status = c.status, .body = head, .filler = c.size - 5}, 1);
    Client client(sandbox_settings());
    auto result = client.Do(Get("", "/body"), c.choose);
    // Too large: the exchange fails, and the response stays readable from its failure.
    const BrokenBody* broken = result ? nullptr : AsBrokenBody(result.error());
    if (c.too_large) {
      ASSERT_NE(broken, nullptr) << (result ? "no failure" : result.error()->Error());
      EXPECT_EQ(broken->Error(), "GET \"" + sandbox().URL("", "/body") +
                                     "\": response body too large (over 16 MiB)");
    } else {
      ASSERT_THAT(result, IsOk());
    }
    const Response* response = broken != nullptr ? &broken->response() : &*result;
    EXPECT_EQ(response->status, c.status);
    ASSERT_EQ(response->body.size(), c.kept);
    EXPECT_EQ(response->body.substr(0, head.size()), c.kept > 0 ? head : "");
    std::size_t wrong = 0;
    for (std::size_t i = head.size(); i < c.kept; ++i) {
      if (response->body[i] != sandbox::FillerByte(i - head.size())) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(streamed, c.streamed);
  }
}

TEST_F(HttpClientTest, RefusesAHeaderThatWouldInjectAnother) {
  Request request = Get("", "/x");
  request.Set("User-Agent", "a\r\nX-Injected: 1");
  Client client(sandbox_settings());
  auto response = client.Do(request);
  ASSERT_FALSE(response);
  EXPECT_TRUE(sandbox().Requests().empty());
}

TEST_F(HttpClientTest, DefaultRedirectRulesStopAfterTenRequests) {
  Client client(sandbox_settings());
  sandbox().Redirects({.host_label = "",
                       .path = "/nine",
                       .hops = 9,
                       .to_host_label = "",
                       .final_url = sandbox().URL("", "/done")});
  sandbox().Script("", "/done", Reply{200, "arrived", {}});
  auto nine = client.Do(Get("", "/nine"));
  ASSERT_THAT(nine, IsOk());
  EXPECT_EQ(nine->body, "arrived");
  EXPECT_EQ(nine->url, sandbox().URL("", "/done"));

  sandbox().Redirects({.host_label = "",
                       .path = "/ten",
                       .hops = 10,
                       .to_host_label = "",
                       .final_url = sandbox().URL("", "/done")});
  auto ten = client.Do(Get("", "/ten"));
  EXPECT_THAT(ten, ErrorTextIs(HasSubstr("stopped after 10 redirects")));
}

// A server's address goes into the message as it stands: nothing in it is taken for a format.
TEST_F(HttpClientTest, ARefusedRedirectNamesItsAddressAsTheServerWroteIt) {
  Client client(sandbox_settings());
  const std::string odd = sandbox().URL("sso", "/a%w%s%%z/b");
  sandbox().Redirects(
      {.host_label = "", .path = "/odd", .hops = 10, .to_host_label = "", .final_url = odd});
  EXPECT_THAT(client.Do(Get("", "/odd")),
              ErrorTextIs("GET \"" + odd + "\": stopped after 10 redirects"));
  EXPECT_TRUE(sandbox().RequestsTo("sso", "/a%w%s%%z/b").empty());
}

TEST_F(HttpClientTest, AuthorizationFollowsOnlyToTheSameHostOrASubdomain) {
  struct Case {
    const char* from;
    const char* to;
    bool kept;
  };
  const Case cases[] = {{"", "sso", true}, {"connectapi", "", false}, {"connectapi", "sso", false}};
  for (const auto& c : cases) {
    sandbox().ClearRequests();
    sandbox().ClearScripts();  // the later hops of a chain answer for good
    sandbox().Redirects({.host_label = c.from,
                         .path = "/auth",
                         .hops = 2,
                         .to_host_label = c.to,
                         .final_url = sandbox().URL(c.from, "/back")});
    sandbox().Script(c.from, "/back", Reply{200, "ok", {}});
    Request request = Get(c.from, "/auth");
    request.Set("Authorization", "Bearer secret");
    Client client(sandbox_settings());
    ASSERT_TRUE(client.Do(request));
    const auto hop = sandbox().RequestsTo(c.to, "/auth/hop/1");
    ASSERT_EQ(hop.size(), 1u) << c.from << " -> " << c.to;
    EXPECT_EQ(hop[0].Header("Authorization").has_value(), c.kept) << c.from << " -> " << c.to;
    EXPECT_EQ(hop[0].Header("Referer"), std::optional<std::string>(sandbox().URL(c.from, "/auth")));
    // Once dropped it stays dropped, also back on the first host.
    const auto back = sandbox().RequestsTo(c.from, "/back");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Header("Authorization").has_value(), c.kept);
  }
}

TEST_F(HttpClientTest, SeeOtherTurnsAPostIntoAGetAndTemporaryRedirectRepeatsIt) {
  for (const int status : {303, 307}) {
    sandbox().ClearRequests();
    sandbox().Redirects({.host_label = "",
                         .path = "/form",
                         .hops = 1,
                         .to_host_label = "",
                         .final_url = sandbox().URL("", "/landed"),
                         .status = status});
    sandbox().Script("", "/landed", Reply{200, "ok", {}});
    auto request = NewRequest("POST", sandbox().URL("", "/form"), std::string("a=1"));
    ASSERT_TRUE(request);
    request->Set("Content-Type", "application/x-www-form-urlencoded");
    Client client(sandbox_settings());
    ASSERT_TRUE(client.Do(*request));
    const auto landed = sandbox().RequestsTo("", "/landed");
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(landed[0].method, status == 303 ? "GET" : "POST");
    EXPECT_EQ(landed[0].body, status == 303 ? "" : "a=1");
  }
}

TEST_F(HttpClientTest, ACookieJarSendsBackWhatWasSetAndNoJarSendsNothing) {
  for (const bool jar : {true, false}) {
    sandbox().ClearRequests();
    sandbox().Script("connectapi", "/set", Reply{200, "", {{"Set-Cookie", "t=v1; Path=/"}}});
    sandbox().Script("connectapi", "/next", Reply{200, "", {}});
    Settings settings = sandbox_settings();
    settings.cookie_jar = jar;
    Client client(settings);
    ASSERT_TRUE(client.Do(Get("connectapi", "/set")));
    ASSERT_TRUE(client.Do(Get("connectapi", "/next")));
    const auto next = sandbox().RequestsTo("connectapi", "/next");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].Header("Cookie"), jar ? std::optional<std::string>("t=v1") : std::nullopt);
  }
}

TEST_F(HttpClientTest, ReusesOneConnectionPerHostAcrossClients) {
  Client first(sandbox_settings());
  Client second(sandbox_settings());
  ASSERT_TRUE(first.Do(Get("connectapi", "/a")));
  ASSERT_TRUE(second.Do(Get("connectapi", "/b")));
  ASSERT_TRUE(first.Do(Get("connectapi", "/c")));
  EXPECT_EQ(sandbox().Connections(), 1u);
}

TEST_F(HttpClientTest, RefusesAServerItDoesNotTrust) {
  sandbox::Sandbox stranger;  // another CA, not in SSL_CERT_FILE
  auto request = NewRequest("GET", stranger.URL("", "/x"));
  ASSERT_TRUE(request);
  Client client(sandbox_settings());
  auto response = client.Do(*request);
  EXPECT_THAT(response, ErrorTextIs(HasSubstr("certificate")));
  EXPECT_TRUE(stranger.Requests().empty());
}

// Every option is checked; the security guards matter most, but a refused URL, method, header
// list or time-out must not send a request other than the one asked for either.
TEST_F(HttpClientTest, AnOptionLibcurlRefusesEndsTheExchangeBeforeAnythingIsSent) {
  const struct {
    CURLoption option;
    const char* name;
  } guards[] = {
      {CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR"},
      {CURLOPT_REDIR_PROTOCOLS_STR, "CURLOPT_REDIR_PROTOCOLS_STR"},
      {CURLOPT_FOLLOWLOCATION, "CURLOPT_FOLLOWLOCATION"},
      {CURLOPT_SSL_VERIFYPEER, "CURLOPT_SSL_VERIFYPEER"},
      {CURLOPT_SSL_VERIFYHOST, "CURLOPT_SSL_VERIFYHOST"},
      {CURLOPT_PROXY_SSL_VERIFYPEER, "CURLOPT_PROXY_SSL_VERIFYPEER"},
      {CURLOPT_PROXY_SSL_VERIFYHOST, "CURLOPT_PROXY_SSL_VERIFYHOST"},
      {CURLOPT_SUPPRESS_CONNECT_HEADERS, "CURLOPT_SUPPRESS_CONNECT_HEADERS"},
      {CURLOPT_CAINFO, "CURLOPT_CAINFO"},
      {CURLOPT_CAPATH, "CURLOPT_CAPATH"},
      {CURLOPT_PROXY_CAINFO, "CURLOPT_PROXY_CAINFO"},
      {CURLOPT_PROXY_CAPATH, "CURLOPT_PROXY_CAPATH"},
      {CURLOPT_SSL_CTX_DATA, "CURLOPT_SSL_CTX_DATA"},
      {CURLOPT_SSL_CTX_FUNCTION, "CURLOPT_SSL_CTX_FUNCTION"},
      {CURLOPT_SHARE, "CURLOPT_SHARE"},
      {CURLOPT_URL, "CURLOPT_URL"},
      {CURLOPT_HTTPGET, "CURLOPT_HTTPGET"},
      {CURLOPT_CUSTOMREQUEST, "CURLOPT_CUSTOMREQUEST"},
      {CURLOPT_HTTPHEADER, "CURLOPT_HTTPHEADER"},
      {CURLOPT_TIMEOUT_MS, "CURLOPT_TIMEOUT_MS"},
  };
  const Request request = Get("connectapi", "/guarded");
  for (const auto& guard : guards) {
    SCOPED_TRACE(guard.name);
    Settings refusing = sandbox_settings();
    refusing.refused_option = guard.option;
    Client client(refusing);
    auto response = client.Do(request);
    EXPECT_THAT(response, ErrorTextIs("GET \"" + sandbox().URL("connectapi", "/guarded") +
                                      "\": libcurl refused " + guard.name +
                                      ": An unknown option was passed in to libcurl"));
  }
  EXPECT_TRUE(sandbox().Requests().empty());
  Client client(sandbox_settings());  // nothing refused: the same request goes out
  ASSERT_TRUE(client.Do(request));
  EXPECT_EQ(sandbox().RequestsTo("connectapi", "/guarded").size(), 1u);
}

// NewRequest takes only http and https, but the handle refuses every other scheme by itself:
// a request built by hand for a local file is not read.
TEST(HttpClientGuardTest, ARequestForAnotherSchemeIsRefusedEvenWhenBuiltByHand) {
  const test_support::TempDir dir;
  dir.Write("secret.txt", "not for the network");
  Request request;
  request.method = "GET";
  request.url = "file://" + dir.File("secret.txt");
  Client client;
  auto response = client.Do(request);
  EXPECT_THAT(response, ErrorTextIs(HasSubstr("Protocol \"file\"")));
}

// libcurl is handed the decision and reads no proxy variable of its own: the process's
// environment says the opposite of the client's settings in both cases.
TEST_F(HttpClientTest, TheProxyIsTheOneDecidedFromTheSettingsNotTheEnvironment) {
  test_support::ConnectProxy refusing(test_support::ConnectProxy::Mode::kRefuse);
  test_support::ConnectProxy tunnel(test_support::ConnectProxy::Mode::kTunnel);
  const test_support::ScopedEnv https_proxy("https_proxy", refusing.URL());

  Client direct(sandbox_settings());  // no proxy variable in its settings
  auto first = direct.Do(Get("connectapi", "/direct"));
  EXPECT_THAT(first, IsOk());  // answered by the server: the refusing proxy was not asked
  EXPECT_EQ(refusing.Connections(), 0u);

  const test_support::ScopedEnv no_proxy("no_proxy", "*");
  Settings settings = sandbox_settings();
  settings.network.proxy_variables = {{"https_proxy", tunnel.URL()}};
  Client proxied(settings);
  EXPECT_THAT(proxied.Do(Get("connectapi", "/proxied")), IsOk());
  ASSERT_EQ(tunnel.Connects().size(), 1u);
  EXPECT_EQ(tunnel.Connects()[0].target, "connectapi." + sandbox().Domain());
  EXPECT_EQ(refusing.Connections(), 0u);
}

// HTTP/2's header compression takes no field near a megabyte, so the sandbox that shows a head
// of the limit goes out whole speaks HTTP/1.1.
class LargeRequestTest : public HttpClientTest {
 protected:
  sandbox::Config SandboxConfig() const override {
    sandbox::Config config;
    config.http = sandbox::HttpVersions::kOnlyHttp11;
    return config;
  }
};

TEST_F(LargeRequestTest, ARequestHeadOverAMillionBytesFailsBeforeAnyConnection) {
  test_support::ConnectProxy proxy(test_support::ConnectProxy::Mode::kTunnel);
  auto sized = [this](std::size_t size) {
    Request request = Get("connectapi", "/big");
    const std::size_t line = std::string("X-Filler: \r\n").size();
    request.Set("X-Filler", std::string(size - request.HeadSize() - line, 'f'));
    EXPECT_EQ(request.HeadSize(), size);
    return request;
  };
  Settings through = sandbox_settings();  // the proxy counts connections
  through.network.proxy_variables = {{"https_proxy", proxy.URL()}};
  Client client(through);
  auto over = client.Do(sized(kMaxRequestHead + 1));
  EXPECT_THAT(over, ErrorTextIs("GET \"" + sandbox().URL("connectapi", "/big") +
                                "\": request too large (1000001 bytes)"));
  EXPECT_EQ(proxy.Connections(), 0u);

  auto limit = client.Do(sized(kMaxRequestHead));
  ASSERT_THAT(limit, IsOk());
  EXPECT_EQ(limit->status, 431);  // sent whole; the sandbox takes no head this large
  EXPECT_EQ(proxy.Connections(), 1u);
}

TEST_F(HttpClientTest, TheDeadlineEndsAnExchangeWithASlowServer) {
  sandbox().SetDelay(std::chrono::milliseconds(1500));
  Settings settings = sandbox_settings();
  settings.timeout = std::chrono::milliseconds(300);
  Client client(settings);
  auto response = client.Do(Get("", "/slow"));
  EXPECT_THAT(response, ErrorTextIs(HasSubstr("GET \"https://localhost:")));
}

}  // namespace
}  // namespace velto::platform::http
