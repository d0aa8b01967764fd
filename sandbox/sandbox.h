// velto-sandbox: a local HTTPS stand-in for the service, for tests and demos.
//
// A Sandbox is a real HTTPS server on 127.0.0.1 that plays the three hosts of the service on one
// port, chosen by the Host header: "localhost:<port>" (the consumer document),
// "sso.localhost:<port>" (the SSO pages) and "connectapi.localhost:<port>" (OAuth and API).
// libcurl resolves *.localhost to loopback, so clients use the names as they are. Its CA is
// made at start and written to CAFile(); trust it with SSL_CERT_FILE.
//
// It checks every request the way the service would and answers a violation with an error
// status and a body naming the failed check (also listed by Failures()), so a client that gets
// through it sent what the service expects. Every request is recorded exactly as it arrived
// (one too malformed for HTTP/1.1 framing is answered 400 by the transport and not recorded).
//
//   velto::sandbox::Sandbox sandbox;                 // listening now, on a free port
//   setenv("SSL_CERT_FILE", sandbox.CAFile().c_str(), 1);
//   ... sign in against sandbox.Domain() ...
//   EXPECT_EQ(sandbox.Requests().size(), 7);
//
// All methods may be called from any thread while the server runs.
#ifndef VELTO_SANDBOX_SANDBOX_H_
#define VELTO_SANDBOX_SANDBOX_H_

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::sandbox {

struct Account {
  std::string email = "athlete@example.com";
  std::string password = "pa ss+word&1";
  std::string username = "athlete42";
  std::string display_name = "Sam Athlete";
};

struct Config {
  int port = 0;  // 0: a free port
  std::string
      state_dir{};  // where ca.pem goes; empty: a fresh temporary directory, removed at stop
  Account account;
  // What the consumer document serves and what signatures are checked with.
  std::string consumer_key = "5f0c2a1e-8b7d-4c39-9e61-2d4b8a7c3f10";
  std::string consumer_secret = "a7e94b12-3c6d-4f08-b5a2-91d0e6c47b83";
  std::chrono::milliseconds delay{0};  // added before every response (benchmarks)
};

// One request as it arrived.
struct Recorded {
  std::string host{};        // the Host header as received, e.g. "sso.localhost:40123"
  std::string host_label{};  // "" (localhost), "sso", "connectapi", or the unknown host's name
  std::string method{};
  std::string path{};   // as sent, escapes included, without the query
  std::string query{};  // as sent, without "?"
  std::vector<std::pair<std::string, std::string>> headers{};  // names and values as sent, in order
  std::string body{};
  std::string connection{};  // the client's "ip:port"

  // The first value of header `name` (any case), if present.
  std::optional<std::string> Header(std::string_view name) const;
};

// A response given instead of the built-in behaviour. Content-Length and Connection are always
// the server's own; a line break in a header text is sent as a blank.
struct Reply {
  int status = 200;
  std::string body{};
  std::vector<std::pair<std::string, std::string>> headers{};  // Set-Cookie, Location, ...
};

// A chain of `hops` redirect responses, for redirect limits and host changes:
//   host_label/path  ->  to_host_label/path/hop/1  ->  ...  ->  to_host_label/path/hop/<hops-1>
//   ->  final_url.
// The first hop answers the next `times` requests to host_label/path (0: always); the later hops
// always answer. With times = 1, final_url may be the starting URL itself: the chain then ends
// in the built-in behaviour after `hops` redirects.
struct RedirectChain {
  std::string host_label{};
  std::string path{};
  int hops = 1;
  std::string to_host_label{};
  std::string final_url{};  // absolute
  int status = 302;
  int times = 1;
};

class Sandbox {
 public:
  struct SsoOptions {
    bool omit_csrf = false;         // the sign-in page has no _csrf field
    bool csrf_line_break = false;   // a line break between the name and value attributes
    std::string title = "Success";  // title of the page answering a good POST
    bool omit_ticket = false;
    std::string ticket_suffix{};  // appended to the ticket in the page, e.g. "&x=y" or "\nmore"
    bool set_cookies = true;
  };
  struct OAuthOptions {
    std::string mfa_token{};      // issued with the OAuth1 token when not empty
    bool semicolons = false;      // answer "a=b;c=d"
    std::string secret_suffix{};  // appended to issued token secrets, e.g. " /+" to test encoding
  };
  struct IssuedOAuth1Token {
    std::string token{};
    std::string secret{};
    std::string mfa_token{};
  };

  // Listening when it returns; throws std::runtime_error if it cannot start.
  explicit Sandbox(Config config = {});
  ~Sandbox();  // stops, ends open connections, joins
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  int Port() const;
  std::string Domain() const;       // "localhost:<port>"
  std::string CAFile() const;       // path of ca.pem
  std::string ConsumerURL() const;  // "https://localhost:<port>/oauth_consumer.json"
  // "https://" + (host_label + "." if any) + Domain() + path_and_query.
  std::string URL(std::string_view host_label, std::string_view path_and_query) const;
  // As started; state_dir is the directory actually used.
  const Config& config() const;

  // Requests to host label ("" = localhost, "sso", "connectapi") and path (decoded, without
  // query) are answered with `reply` instead of the built-in behaviour, `times` times
  // (0: always). Scripts for one endpoint queue in order.
  void Script(std::string host_label, std::string path, Reply reply, int times = 0);
  void Redirects(RedirectChain chain);
  void ClearScripts();

  // The activity list body: by default the first `limit` of the built-in list of 7; a text set
  // here is served verbatim.
  void SetActivitiesJSON(std::string json);
  // The profile body, verbatim (default: userName, displayName of the account and
  // levelUpdateDate "2024-05-06T07:08:09.5").
  void SetProfileJSON(std::string json);
  // Makes `access_token` a valid bearer; returns "Bearer <access_token>".
  std::string AcceptToken(std::string access_token);
  void SetDelay(std::chrono::milliseconds delay);
  void SetSso(SsoOptions options);
  void SetOAuth(OAuthOptions options);

  std::vector<Recorded> Requests() const;  // every request, in arrival order
  // The requests to one host label, and to one path (as sent) when `path` is not empty.
  std::vector<Recorded> RequestsTo(std::string_view host_label, std::string_view path = {}) const;
  void ClearRequests();  // also clears Failures(), CookiesSet() and CookiesReceived()
  // Distinct client connections that carried a recorded request.
  std::size_t Connections() const;
  // Every refusal by a built-in check: "<METHOD> <host label>:<path>: <check>".
  std::vector<std::string> Failures() const;

  // What was issued, oldest first.
  std::string LastCsrfToken() const;
  std::vector<std::string> IssuedTickets() const;  // as the OAuth endpoint accepts them
  std::vector<IssuedOAuth1Token> IssuedOAuth1Tokens() const;
  std::vector<std::string> IssuedAccessTokens() const;
  std::vector<std::string> CookiesSet() const;       // Set-Cookie values sent
  std::vector<std::string> CookiesReceived() const;  // Cookie values that reached sso.*

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velto::sandbox

#endif  // VELTO_SANDBOX_SANDBOX_H_
