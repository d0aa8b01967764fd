// The sandbox over real HTTPS, driven by libcurl directly: the protocol ALPN negotiates, TLS
// names, the OAuth 1.0 check against a signature computed here from the signing rules, the SSO
// checks, cookies, scripts, scripted faults, recording and connection counting, each over
// HTTP/1.1 and HTTP/2.
#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "sandbox/sandbox.h"
#include "tests/support/form_escape.h"
#include "tests/support/sandbox_fixture.h"

namespace velto::sandbox {
namespace {

using test_support::FormEscape;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr char kBrowser[] = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36";
constexpr char kApp[] = "com.garmin.android.apps.connectmobile";
constexpr char kProfile[] = "/userprofile-service/socialProfile";

struct Response {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::vector<std::string> set_cookies;
  long redirects = 0;
  long version = 0;  // CURL_HTTP_VERSION_1_1 or CURL_HTTP_VERSION_2_0
};

// One easy handle, so one connection kept alive across its requests. It offers by ALPN what
// `http_version` says: CURL_HTTP_VERSION_2TLS h2 and http/1.1, CURL_HTTP_VERSION_1_1 only
// http/1.1.
class Curl {
 public:
  explicit Curl(const std::string& ca_file, long http_version = CURL_HTTP_VERSION_2TLS)
      : handle_(curl_easy_init()) {
    curl_easy_setopt(handle_, CURLOPT_CAINFO, ca_file.c_str());
    curl_easy_setopt(handle_, CURLOPT_HTTP_VERSION, http_version);
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &Curl::Append);
    curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &Curl::Header);
  }
  ~Curl() { curl_easy_cleanup(handle_); }
  Curl(const Curl&) = delete;
  Curl& operator=(const Curl&) = delete;

  void SetTimeout(std::chrono::milliseconds timeout) {
    curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  }

  // Without ALPN in the handshake at all.
  void OfferNoProtocol() { curl_easy_setopt(handle_, CURLOPT_SSL_ENABLE_ALPN, 0L); }

  Response Get(const std::string& url, const std::vector<std::string>& headers = {},
               bool follow = false) {
    curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    return Perform(url, headers);
  }
  Response Post(const std::string& url, const std::string& body,
                const std::vector<std::string>& headers) {
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(handle_, CURLOPT_COPYPOSTFIELDS, body.c_str());
    curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 0L);
    return Perform(url, headers);
  }

 private:
  static size_t Append(char* data, size_t size, size_t count, void* sink) {
    static_cast<Response*>(sink)->body.append(data, size * count);
    return size * count;
  }
  static size_t Header(char* data, size_t size, size_t count, void* sink) {
    const std::string line(data, size * count);
    if (strncasecmp(line.c_str(), "Set-Cookie: ", 12) == 0) {
      static_cast<Response*>(sink)->set_cookies.push_back(line.substr(12, line.find('\r') - 12));
    }
    return size * count;
  }

  Response Perform(const std::string& url, const std::vector<std::string>& headers) {
    Response response;
    curl_slist* list = nullptr;
    for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(handle_, CURLOPT_HEADERDATA, &response);
    response.code = curl_easy_perform(handle_);
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &response.status);
    curl_easy_getinfo(handle_, CURLINFO_REDIRECT_COUNT, &response.redirects);
    curl_easy_getinfo(handle_, CURLINFO_HTTP_VERSION, &response.version);
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    return response;
  }

  CURL* handle_;
};

std::string Base64(const unsigned char* bytes, int size) {
  std::string out(std::size_t{4} * ((size + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, size);
  return out;
}

// The Authorization value for `method` `base_url` with request parameters `params`.
std::string OAuthHeader(const std::string& method, const std::string& base_url,
                        std::map<std::string, std::string> params, const Config& config,
                        const std::string& token = "", const std::string& token_secret = "") {
  unsigned char nonce[32];
  RAND_bytes(nonce, sizeof nonce);
  std::map<std::string, std::string> oauth = {
      {"oauth_consumer_key", config.consumer_key},
      {"oauth_nonce", Base64(nonce, sizeof nonce)},
      {"oauth_signature_method", "HMAC-SHA1"},
      {"oauth_timestamp", std::to_string(std::time(nullptr))},
      {"oauth_version", "1.0"}};
  if (!token.empty()) oauth["oauth_token"] = token;
  params.insert(oauth.begin(), oauth.end());
  std::string joined;
  for (const auto& [key, value] : params) {
    joined += (joined.empty() ? "" : "&") + FormEscape(key) + "=" + FormEscape(value);
  }
  const std::string base = method + "&" + FormEscape(base_url) + "&" + FormEscape(joined);
  const std::string key = FormEscape(config.consumer_secret) + "&" + FormEscape(token_secret);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(base.data()), base.size(), digest, &length);
  oauth["oauth_signature"] = Base64(digest, static_cast<int>(length));
  std::string header = "OAuth ";
  for (const auto& [name, value] : oauth) {
    header += (header.size() > 6 ? ", " : "") + FormEscape(name) + "=\"" + FormEscape(value) + "\"";
  }
  return header;
}

std::string Between(const std::string& text, const std::string& before, const std::string& after) {
  const std::size_t start = text.find(before);
  if (start == std::string::npos) return {};
  const std::size_t from = start + before.size();
  return text.substr(from, text.find(after, from) - from);
}

// What the client offers by ALPN, and what the sandbox then records.
struct Offer {
  const char* name;
  long curl_version;
  const char* version;
};
void PrintTo(const Offer& offer, std::ostream* out) { *out << offer.name; }
const Offer kHttp11{"Http11", CURL_HTTP_VERSION_1_1, "HTTP/1.1"};
const Offer kHttp2{"Http2", CURL_HTTP_VERSION_2TLS, "HTTP/2"};

// Against a sandbox that negotiates, each test once with a client offering only http/1.1 and
// once with one offering h2; every request must have come over the protocol offered.
class SandboxOverHttps : public test_support::SandboxTest,
                         public ::testing::WithParamInterface<Offer> {
 protected:
  void TearDown() override {
    for (const auto& request : sandbox().Requests()) {
      EXPECT_EQ(request.version, GetParam().version) << request.path;
    }
    test_support::SandboxTest::TearDown();
  }
  bool Http2() const { return GetParam().curl_version == CURL_HTTP_VERSION_2TLS; }
  // What a client of the test offers.
  long Offered() const { return GetParam().curl_version; }

  std::string SigninQuery() {
    const std::string embed = FormEscape(sandbox().URL("sso", "/sso/embed"));
    return "embedWidget=true&gauthHost=" + embed + "&id=gauth-widget" +
           "&redirectAfterAccountCreationUrl=" + embed + "&redirectAfterAccountLoginUrl=" + embed +
           "&service=" + embed + "&source=" + embed;
  }
  std::string SigninURL() { return sandbox().URL("sso", "/sso/signin?" + SigninQuery()); }

  // GETs the sign-in page and returns the CSRF token found in it.
  std::string CsrfToken(Curl& curl) {
    const Response page = curl.Get(SigninURL(), {std::string("User-Agent: ") + kBrowser});
    return Between(page.body, "name=\"_csrf\" value=\"", "\"");
  }
  std::vector<std::string> PostHeaders() {
    return {std::string("User-Agent: ") + kBrowser, "Referer: " + SigninURL(),
            "Content-Type: application/x-www-form-urlencoded"};
  }
  std::string LoginForm(const std::string& csrf, const std::string& password) {
    return "_csrf=" + csrf + "&embed=true&password=" + FormEscape(password) +
           "&username=" + FormEscape(sandbox().config().account.email);
  }
  // Walks the sign-in page and form; returns the ticket from the success page.
  std::string SignIn(Curl& curl) {
    const std::string csrf = CsrfToken(curl);
    const Response done =
        curl.Post(SigninURL(), LoginForm(csrf, sandbox().config().account.password), PostHeaders());
    return Between(done.body, "embed?ticket=", "\"");
  }
  std::string PreauthorizedURL(const std::string& ticket) {
    return sandbox().URL("connectapi",
                         "/oauth-service/oauth/preauthorized?ticket=" + ticket +
                             "&login-url=" + FormEscape(sandbox().URL("sso", "/sso/embed")) +
                             "&accepts-mfa-tokens=true");
  }
  std::string PreauthorizedHeader(const std::string& ticket) {
    return "Authorization: " +
           OAuthHeader("GET", sandbox().URL("connectapi", "/oauth-service/oauth/preauthorized"),
                       {{"ticket", ticket},
                        {"login-url", sandbox().URL("sso", "/sso/embed")},
                        {"accepts-mfa-tokens", "true"}},
                       sandbox().config());
  }
};

TEST_P(SandboxOverHttps, CertificateVerifiesForEveryHostNameAndOnlyWithItsCA) {
  Curl curl(sandbox().CAFile(), Offered());
  for (const std::string host :
       {"localhost", "sso.localhost", "connectapi.localhost", "127.0.0.1"}) {
    const Response response =
        curl.Get("https://" + host + ":" + std::to_string(sandbox().Port()) + "/");
    EXPECT_EQ(response.code, CURLE_OK) << host << ": " << curl_easy_strerror(response.code);
  }
  Sandbox other;
  Curl stranger(other.CAFile(), Offered());
  EXPECT_EQ(stranger.Get(sandbox().ConsumerURL()).code, CURLE_PEER_FAILED_VERIFICATION);

  Config only_elsewhere;
  only_elsewhere.certificate_name = "elsewhere.localhost";
  Sandbox named(only_elsewhere);
  Curl trusting(named.CAFile(), Offered());
  const auto root = [&named](const std::string& host) {
    return "https://" + host + ":" + std::to_string(named.Port()) + "/";
  };
  EXPECT_EQ(trusting.Get(root("elsewhere.localhost")).code, CURLE_OK);
  for (const std::string host : {"localhost", "sso.localhost", "127.0.0.1"}) {
    EXPECT_EQ(trusting.Get(root(host)).code, CURLE_PEER_FAILED_VERIFICATION) << host;
  }
}

TEST_P(SandboxOverHttps, ServesTheConsumerDocument) {
  Curl curl(sandbox().CAFile(), Offered());
  const Response response = curl.Get(sandbox().ConsumerURL());
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "{\"consumer_key\":\"" + sandbox().config().consumer_key +
                               "\",\"consumer_secret\":\"" + sandbox().config().consumer_secret +
                               "\"}");
}

TEST_P(SandboxOverHttps, SignedPreauthorizedRequestPassesAndAnyChangedByteFails) {
  Curl curl(sandbox().CAFile(), Offered());
  const std::string ticket = SignIn(curl);
  ASSERT_THAT(ticket, StartsWith("ST-"));
  ASSERT_EQ(sandbox().IssuedTickets(), std::vector<std::string>{ticket});

  const std::string header = PreauthorizedHeader(ticket);
  std::string tampered = header;
  const std::size_t signature = tampered.find("oauth_signature=\"") + 17;
  tampered[signature] = tampered[signature] == 'A' ? 'B' : 'A';
  const std::string agent = std::string("User-Agent: ") + kApp;
  const Response refused = curl.Get(PreauthorizedURL(ticket), {tampered, agent});
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.body, "signature mismatch");

  const Response accepted = curl.Get(PreauthorizedURL(ticket), {header, agent});
  EXPECT_EQ(accepted.status, 200) << accepted.body;
  ASSERT_EQ(sandbox().IssuedOAuth1Tokens().size(), 1u);
  const auto issued = sandbox().IssuedOAuth1Tokens()[0];
  EXPECT_EQ(accepted.body, "oauth_token=" + issued.token + "&oauth_token_secret=" + issued.secret);

  const Response replayed = curl.Get(PreauthorizedURL(ticket), {header, agent});
  EXPECT_EQ(replayed.status, 401);
  EXPECT_EQ(replayed.body, "repeated oauth_nonce");
  const Response reused = curl.Get(PreauthorizedURL(ticket), {PreauthorizedHeader(ticket), agent});
  EXPECT_EQ(reused.body, "ticket already used");
}

TEST_P(SandboxOverHttps, ExchangeSignedWithTheTokenIssuesABearerTheApiAccepts) {
  sandbox().SetOAuth({.mfa_token = "mfa 1/2", .secret_suffix = " /+"});
  Curl curl(sandbox().CAFile(), Offered());
  const std::string ticket = SignIn(curl);
  const std::string agent = std::string("User-Agent: ") + kApp;
  ASSERT_EQ(curl.Get(PreauthorizedURL(ticket), {PreauthorizedHeader(ticket), agent}).status, 200);
  const auto token = sandbox().IssuedOAuth1Tokens().at(0);
  const std::string url = sandbox().URL("connectapi", "/oauth-service/oauth/exchange/user/2.0");
  const auto sign = [&](std::map<std::string, std::string> form) {
    return "Authorization: " +
           OAuthHeader("POST", url, form, sandbox().config(), token.token, token.secret);
  };
  const std::string form_type = "Content-Type: application/x-www-form-urlencoded";

  EXPECT_EQ(curl.Post(url, "", {sign({}), agent, form_type}).body, "missing mfa_token");
  const Response untyped = curl.Post(url, "mfa_token=mfa+1%2F2",
                                     {sign({{"mfa_token", "mfa 1/2"}}), agent, "Content-Type:"});
  EXPECT_EQ(untyped.status, 400);
  const Response exchanged =
      curl.Post(url, "mfa_token=mfa+1%2F2", {sign({{"mfa_token", "mfa 1/2"}}), agent, form_type});
  ASSERT_EQ(exchanged.status, 200) << exchanged.body;
  const std::string access_token = Between(exchanged.body, "\"access_token\":\"", "\"");
  EXPECT_EQ(sandbox().IssuedAccessTokens(), std::vector<std::string>{access_token});
  EXPECT_THAT(exchanged.body, HasSubstr("\"token_type\":\"Bearer\""));

  const Response profile = curl.Get(sandbox().URL("connectapi", kProfile),
                                    {"Authorization: Bearer " + access_token, agent});
  EXPECT_EQ(profile.status, 200);
  EXPECT_THAT(profile.body, HasSubstr("\"userName\":\"athlete42\""));
}

TEST_P(SandboxOverHttps, SignInPostIsRefusedUnlessEveryPartIsRight) {
  struct Case {
    const char* name;
    int status;
    const char* failure;
    bool wrong_password = false;
    bool wrong_referer = false;
    bool no_content_type = false;
    bool stale_csrf = false;
  };
  const Case cases[] = {
      {"wrong password", 200, "bad credentials", true},
      {"referer without query", 403, "bad Referer", false, true},
      {"no content type", 403, "Content-Type must be application/x-www-form-urlencoded", false,
       false, true},
      {"csrf token spent", 403, "bad CSRF token", false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Curl curl(sandbox().CAFile(), Offered());
    const std::string csrf = CsrfToken(curl);
    if (c.stale_csrf) {
      curl.Post(SigninURL(), LoginForm(csrf, "wrong"), PostHeaders());
    }
    std::vector<std::string> headers = PostHeaders();
    if (c.wrong_referer) headers[1] = "Referer: " + sandbox().URL("sso", "/sso/signin");
    if (c.no_content_type) headers.back() = "Content-Type:";  // curl would add one
    sandbox().ClearRequests();
    const std::string password =
        c.wrong_password ? "pa ss+word&2" : sandbox().config().account.password;
    const Response response = curl.Post(SigninURL(), LoginForm(csrf, password), headers);
    EXPECT_EQ(response.status, c.status);
    EXPECT_THAT(response.body, HasSubstr("<title>GARMIN Authentication Application</title>"));
    EXPECT_THAT(response.body, Not(HasSubstr("ticket=")));
    ASSERT_EQ(sandbox().Failures().size(), 1u);
    EXPECT_THAT(sandbox().Failures()[0], HasSubstr(c.failure));
  }
  EXPECT_TRUE(sandbox().IssuedTickets().empty());
}

TEST_P(SandboxOverHttps, SsoPagesSetCookiesAndCookiesSentBackAreRecorded) {
  Curl curl(sandbox().CAFile(), Offered());
  const Response embed = curl.Get(
      sandbox().URL("sso", "/sso/embed?embedWidget=true&gauthHost=" +
                               FormEscape(sandbox().URL("sso", "/sso")) + "&id=gauth-widget"),
      {std::string("User-Agent: ") + kBrowser, "Cookie: SESSION=back"});
  EXPECT_EQ(embed.status, 200) << embed.body;
  ASSERT_EQ(embed.set_cookies.size(), 2u);
  EXPECT_THAT(embed.set_cookies[0], StartsWith("SESSION="));
  EXPECT_EQ(sandbox().CookiesSet(), embed.set_cookies);
  EXPECT_EQ(sandbox().CookiesReceived(), std::vector<std::string>{"SESSION=back"});
}

TEST_P(SandboxOverHttps, RecordsHeadersInOrderAndValuesAsSent) {
  Curl curl(sandbox().CAFile(), Offered());
  curl.Get(sandbox().URL("sso", "/sso/signin?a=%2B+b"),
           {"Zeta: 1", "Referer: https://x/?u=https%3A%2F%2Fy", "alpha: %2B", "Zeta: 0"});
  const auto requests = sandbox().Requests();
  ASSERT_EQ(requests.size(), 1u);
  const Recorded& request = requests[0];
  EXPECT_EQ(request.host, "sso.localhost:" + std::to_string(sandbox().Port()));
  EXPECT_EQ(request.host_label, "sso");
  EXPECT_EQ(request.path, "/sso/signin");
  EXPECT_EQ(request.query, "a=%2B+b");
  // HTTP/2 carries the host as :authority, no header, and every name in lower case.
  EXPECT_EQ(request.Header("Host").has_value(), !Http2());
  std::vector<std::pair<std::string, std::string>> custom;
  std::copy_if(request.headers.begin(), request.headers.end(), std::back_inserter(custom),
               [](const auto& header) {
                 return strcasecmp(header.first.c_str(), "Host") != 0 &&
                        strcasecmp(header.first.c_str(), "Accept") != 0;
               });
  const auto sent = [this](std::string name) {
    if (Http2()) std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    return name;
  };
  EXPECT_EQ(custom, (std::vector<std::pair<std::string, std::string>>{
                        {sent("Zeta"), "1"},
                        {sent("Referer"), "https://x/?u=https%3A%2F%2Fy"},
                        {"alpha", "%2B"},
                        {sent("Zeta"), "0"}}));
  EXPECT_EQ(request.Header("referer"), "https://x/?u=https%3A%2F%2Fy");
}

TEST_P(SandboxOverHttps, ApiChecksBearerAndActivityQuery) {
  const std::string bearer = "Authorization: " + sandbox().AcceptToken("tok-1");
  const std::string agent = std::string("User-Agent: ") + kApp;
  const std::string activities = "/activitylist-service/activities/search/activities";
  struct Case {
    std::string path;
    std::vector<std::string> headers;
    long status;
    std::size_t activities;
  };
  const Case cases[] = {
      {activities + "?limit=3&start=0", {bearer, agent}, 200, 3},
      {activities + "?limit=50&start=0", {bearer, agent}, 200, 7},
      {activities + "?limit=0&start=0", {bearer, agent}, 400, 0},
      {activities + "?limit=03&start=0", {bearer, agent}, 400, 0},
      {activities + "?start=0&limit=3", {bearer, agent}, 400, 0},
      {activities + "?limit=3", {bearer, agent}, 400, 0},
      {activities + "?limit=3&start=0", {agent}, 401, 0},
      {activities + "?limit=3&start=0", {"Authorization: Bearer tok-2", agent}, 401, 0},
      {kProfile, {bearer}, 400, 0},  // curl's own User-Agent
  };
  Curl curl(sandbox().CAFile(), Offered());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Response response = curl.Get(sandbox().URL("connectapi", c.path), c.headers);
    EXPECT_EQ(response.status, c.status) << response.body;
    std::size_t count = 0;
    for (std::size_t at = response.body.find("\"activityId\""); at != std::string::npos;
         at = response.body.find("\"activityId\"", at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, c.activities);
  }
}

TEST_P(SandboxOverHttps, ScriptsQueueInOrderAndRedirectChainsEndInTheBuiltInBehaviour) {
  sandbox().Script("", "/x", {.status = 201, .body = "first"}, 1);
  sandbox().Script("", "/x", {.status = 202, .body = "always"});
  Curl curl(sandbox().CAFile(), Offered());
  EXPECT_EQ(curl.Get(sandbox().URL("", "/x")).body, "first");
  EXPECT_EQ(curl.Get(sandbox().URL("", "/x")).body, "always");
  EXPECT_EQ(curl.Get(sandbox().URL("", "/x")).body, "always");

  const std::string bearer = "Authorization: " + sandbox().AcceptToken("tok");
  const std::string agent = std::string("User-Agent: ") + kApp;
  sandbox().Redirects({.host_label = "connectapi",
                       .path = kProfile,
                       .hops = 9,
                       .to_host_label = "connectapi",
                       .final_url = sandbox().URL("connectapi", kProfile)});
  const Response followed = curl.Get(sandbox().URL("connectapi", kProfile), {bearer, agent}, true);
  EXPECT_EQ(followed.redirects, 9);
  EXPECT_EQ(followed.status, 200);
  EXPECT_THAT(followed.body, HasSubstr("\"userName\""));
  const auto hops = sandbox().RequestsTo("connectapi");
  ASSERT_EQ(hops.size(), 10u);
  EXPECT_EQ(hops[1].path, std::string(kProfile) + "/hop/1");
  EXPECT_EQ(hops[8].path, std::string(kProfile) + "/hop/8");
}

TEST_P(SandboxOverHttps, ScriptedFaultsBreakTheBodyAfterTheAnnouncedBytes) {
  sandbox().Script("", "/reset", {.body = "[1,2,3]", .fault = Fault::kResetStream}, 1);
  sandbox().Script(
      "", "/cut",
      {.status = 500, .body = "0123456789", .fault = Fault::kCloseMidBody, .cut_after = 4}, 1);
  sandbox().Script("", "/chunks",
                   {.body = "[1,2,3]", .fault = Fault::kUnfinishedChunks, .cut_after = 3}, 1);
  sandbox().Script("", "/filled", {.status = 503, .body = "big:", .filler = 3u << 20}, 1);
  sandbox().Script("", "/filled-cut",
                   {.body = "x", .fault = Fault::kCloseMidBody, .cut_after = 30, .filler = 100}, 1);
  Curl curl(sandbox().CAFile(), Offered());
  const Response reset = curl.Get(sandbox().URL("", "/reset"));
  EXPECT_EQ(reset.code, Http2() ? CURLE_HTTP2_STREAM : CURLE_PARTIAL_FILE);
  EXPECT_EQ(reset.status, 200);
  EXPECT_EQ(reset.body, "");
  const Response filled = curl.Get(sandbox().URL("", "/filled"));
  // A reset ends only its stream on HTTP/2; on HTTP/1.1 it closes the connection.
  EXPECT_EQ(sandbox().Connections(), Http2() ? 1u : 2u);
  EXPECT_EQ(filled.code, CURLE_OK);
  EXPECT_EQ(filled.status, 503);
  ASSERT_EQ(filled.body.size(), 4 + (3u << 20));
  EXPECT_EQ(filled.body.substr(0, 4), "big:");
  std::size_t wrong = 0;
  for (std::size_t i = 4; i < filled.body.size(); ++i) {
    if (filled.body[i] != static_cast<char>('a' + (i - 4) % 26)) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);

  const Response cut = curl.Get(sandbox().URL("", "/cut"));
  EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(cut.status, 500);
  EXPECT_EQ(cut.body, "0123");
  const Response chunks = curl.Get(sandbox().URL("", "/chunks"));
  EXPECT_EQ(chunks.code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(chunks.status, 200);
  EXPECT_EQ(chunks.body, "[1,");
  const Response filled_cut = curl.Get(sandbox().URL("", "/filled-cut"));
  EXPECT_EQ(filled_cut.code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(filled_cut.body, "xabcdefghijklmnopqrstuvwxyzabc");

  // Each fault was spent once, and the sandbox goes on serving.
  EXPECT_EQ(curl.Get(sandbox().URL("", "/cut")).body, "not found");
  EXPECT_EQ(sandbox().Requests().size(), 6u);
}

TEST_P(SandboxOverHttps, KeptAliveConnectionCountsOnce) {
  {
    Curl curl(sandbox().CAFile(), Offered());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(curl.Get(sandbox().ConsumerURL()).status, 200);
    EXPECT_EQ(sandbox().Requests().size(), 3u);
    EXPECT_EQ(sandbox().Connections(), 1u);
  }
  Curl second(sandbox().CAFile(), Offered());
  second.Get(sandbox().ConsumerURL());
  EXPECT_EQ(sandbox().Connections(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Offers, SandboxOverHttps, ::testing::Values(kHttp11, kHttp2),
                         [](const auto& info) { return std::string(info.param.name); });

// The connection log of a sandbox, read while it runs.
class ConnectionLog {
 public:
  std::function<void(const std::string&)> Sink() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    };
  }
  // The lines once there are `count`, or those there are after two seconds: a refused
  // handshake is logged after the client has seen it fail.
  std::vector<std::string> Await(std::size_t count) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (true) {
      {
        std::lock_guard lock(mutex_);
        if (lines_.size() >= count || std::chrono::steady_clock::now() > give_up) return lines_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST(SandboxNegotiation, GivesHttp2ToAClientOfferingH2AndHttp11ToOneOfferingOnlyThat) {
  struct Case {
    const char* name;
    HttpVersions versions;
    long offer;
    bool alpn;
    CURLcode code;
    long version;          // as libcurl reports it; 0: none
    const char* recorded;  // the version of the request the sandbox recorded; nullptr: none
    std::string logged;
  };
  const Case cases[] = {
      {"h2 offered", HttpVersions::kBoth, CURL_HTTP_VERSION_2TLS, true, CURLE_OK,
       CURL_HTTP_VERSION_2_0, "HTTP/2", "HTTP/2"},
      {"only http/1.1 offered", HttpVersions::kBoth, CURL_HTTP_VERSION_1_1, true, CURLE_OK,
       CURL_HTTP_VERSION_1_1, "HTTP/1.1", "HTTP/1.1"},
      {"no ALPN", HttpVersions::kBoth, CURL_HTTP_VERSION_2TLS, false, CURLE_OK,
       CURL_HTTP_VERSION_1_1, "HTTP/1.1", "HTTP/1.1"},
      {"HTTP/1.1 forced, h2 offered", HttpVersions::kOnlyHttp11, CURL_HTTP_VERSION_2TLS, true,
       CURLE_OK, CURL_HTTP_VERSION_1_1, "HTTP/1.1", "HTTP/1.1"},
      {"HTTP/2 forced, h2 offered", HttpVersions::kOnlyHttp2, CURL_HTTP_VERSION_2TLS, true,
       CURLE_OK, CURL_HTTP_VERSION_2_0, "HTTP/2", "HTTP/2"},
      {"HTTP/2 forced, only http/1.1 offered", HttpVersions::kOnlyHttp2, CURL_HTTP_VERSION_1_1,
       true, CURLE_SSL_CONNECT_ERROR, 0, nullptr, "TLS handshake failed"},
      {"HTTP/2 forced, no ALPN", HttpVersions::kOnlyHttp2, CURL_HTTP_VERSION_2TLS, false,
       CURLE_GOT_NOTHING, 0, nullptr,
       "refused, the client offered no ALPN and only HTTP/2 is served"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectionLog log;
    Config config;
    config.http = c.versions;
    config.log = log.Sink();
    Sandbox sandbox(config);
    Curl curl(sandbox.CAFile(), c.offer);
    if (!c.alpn) curl.OfferNoProtocol();
    const Response response = curl.Get(sandbox.ConsumerURL());
    EXPECT_EQ(response.code, c.code) << curl_easy_strerror(response.code);
    EXPECT_EQ(response.version, c.version);
    const auto requests = sandbox.Requests();
    ASSERT_EQ(requests.size(), c.recorded != nullptr ? 1u : 0u);
    const auto lines = log.Await(1);
    ASSERT_EQ(lines.size(), 1u);
    if (c.recorded != nullptr) {
      EXPECT_EQ(requests[0].version, c.recorded);
      EXPECT_EQ(lines[0], "connection " + requests[0].connection + ": " + c.logged);
    } else {
      EXPECT_THAT(lines[0],
                  ::testing::MatchesRegex(R"(connection 127\.0\.0\.1:[0-9]+: )" + c.logged));
    }
  }
}

TEST(SandboxLifetime, StopsPromptlyWhileAClientKeepsAnIdleConnection) {
  auto sandbox = std::make_unique<Sandbox>();
  Curl curl(sandbox->CAFile());
  ASSERT_EQ(curl.Get(sandbox->ConsumerURL()).status, 200);
  const auto start = std::chrono::steady_clock::now();
  sandbox.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(SandboxLifetime, AnUnansweredRequestIsRecordedAndHeldUntilTheClientGivesUp) {
  Sandbox sandbox;
  sandbox.Script("", "/stall", {.fault = Fault::kNoAnswer});
  Curl curl(sandbox.CAFile());
  curl.SetTimeout(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(curl.Get(sandbox.URL("", "/stall")).code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  ASSERT_EQ(sandbox.Requests().size(), 1u);
  EXPECT_EQ(sandbox.Requests()[0].path, "/stall");

  sandbox.HoldNewConnections(true);
  Curl held(sandbox.CAFile());
  held.SetTimeout(std::chrono::milliseconds(300));
  EXPECT_EQ(held.Get(sandbox.ConsumerURL()).code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(sandbox.Requests().size(), 1u);  // not even a handshake
  sandbox.HoldNewConnections(false);
  EXPECT_EQ(Curl(sandbox.CAFile()).Get(sandbox.ConsumerURL()).status, 200);
}

TEST(SandboxLifetime, StopsPromptlyWhileConnectionsAreHeld) {
  auto sandbox = std::make_unique<Sandbox>();
  sandbox->Script("", "/stall", {.fault = Fault::kNoAnswer});
  const std::string ca = sandbox->CAFile();
  const std::string stall = sandbox->URL("", "/stall");
  CURLcode unanswered = CURLE_OK;
  std::thread waiting([&] { unanswered = Curl(ca).Get(stall).code; });
  while (sandbox->Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  sandbox->HoldNewConnections(true);
  CURLcode unaccepted = CURLE_OK;
  std::thread connecting([&] { unaccepted = Curl(ca).Get(stall).code; });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  const auto start = std::chrono::steady_clock::now();
  sandbox.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  waiting.join();
  connecting.join();
  EXPECT_NE(unanswered, CURLE_OK);
  EXPECT_NE(unaccepted, CURLE_OK);
}

}  // namespace
}  // namespace velto::sandbox
