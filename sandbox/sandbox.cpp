/*
 * Joins an HTTPS server to the service it plays and gives tests their controls over both. Impl
 * prepares the state directory, TLS identity, server and service, then starts the server with a
 * handler that passes requests to Service::Handle. Scripts, recorded requests and issued values
 * live in one State, reached through Service::With, which holds its lock while a lambda runs;
 * results leave as copies, so callers can read them while the server goes on. The lock is not
 * recursive: a lambda given to With must not call a method that locks again.
 */
#include "sandbox/sandbox.h"

#include "sandbox/json_text.h"

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <stdexcept>

#include "sandbox/http_message.h"
#include "sandbox/https_server.h"
#include "sandbox/service.h"
#include "sandbox/text_file.h"
#include "sandbox/tls_identity.h"

namespace velto::sandbox {
namespace {

namespace fs = std::filesystem;

// The state directory, removed at the end when the sandbox made it.
class StateDir {
 public:
  // A directory named by the caller is created if needed, parents included, and left in place at
  // the end, because owned_ stays false on that path.
  explicit StateDir(const std::string& wanted) {
    if (!wanted.empty()) {
      path_ = wanted;
      fs::create_directories(path_);
      return;
    }
    std::string pattern = (fs::temp_directory_path() / "velto-sandbox-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string and
    // holds the real directory name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("sandbox: cannot create a temporary directory");
    }
    path_ = pattern;
    owned_ = true;
  }
  StateDir(const StateDir&) = delete;
  StateDir& operator=(const StateDir&) = delete;
  ~StateDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (owned_) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  bool owned_ = false;
};

}  // namespace

// Returns a copy, independent of the record's lifetime. A header sent with an empty value gives an
// empty string, while an absent one gives nullopt.
std::optional<std::string> Recorded::Header(std::string_view name) const {
  const std::string* value = FindHeader(headers, name);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

class Sandbox::Impl {
 public:
  // The order matters. The server is created first because the service needs the actual port,
  // which with port 0 is known only from server_->Port(). Start comes last, since the handler uses
  // the service from the first request on. The values in wanted are read before it is moved into
  // config_.
  explicit Impl(Config wanted)
      : dir_(wanted.state_dir), identity_(CreateTlsIdentity(wanted.certificate_name)) {
    ca_file_ = (dir_.path() / "ca.pem").string();
    WriteTextFile(ca_file_, identity_.ca_pem);
    server_ = std::make_unique<HttpsServer>(identity_, wanted.port, wanted.http);
    config_ = std::move(wanted);
    // The effective directory and port replace the requested ones before the service takes its own
    // copy of the configuration, so both copies agree.
    config_.state_dir = dir_.path().string();
    config_.port = server_->Port();
    service_ = std::make_unique<Service>(config_, server_->Port());
    Service* service = service_.get();
    server_->Start([service](const HttpRequest& request) { return service->Handle(request); },
                   config_.log);
  }
  ~Impl() {
    // Stopping the service first wakes responses that are waiting out a delay, so that stopping
    // the server need not wait for them.
    service_->Stop();
    server_->Stop();
  }

  const Config& config() const { return config_; }
  const std::string& ca_file() const { return ca_file_; }
  Service& service() { return *service_; }
  HttpsServer& server() { return *server_; }
  const Service& service() const { return *service_; }

 private:
  // Declared first and so destroyed last: a temporary directory, with ca.pem in it, remains until
  // the server and service are gone.
  StateDir dir_;
  TlsIdentity identity_;
  Config config_;
  std::string ca_file_;
  std::unique_ptr<Service> service_;  // outlives the server, which calls it
  std::unique_ptr<HttpsServer> server_;
};

Sandbox::Sandbox(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Sandbox::~Sandbox() = default;

int Sandbox::Port() const { return impl_->config().port; }

std::string Sandbox::Domain() const { return "localhost:" + std::to_string(Port()); }

std::string Sandbox::CAFile() const { return impl_->ca_file(); }

std::string Sandbox::ConsumerURL() const { return URL("", "/oauth_consumer.json"); }

// Takes the state lock, and so do ConsumerURL and Redirects through it.
std::string Sandbox::URL(std::string_view host_label, std::string_view path_and_query) const {
  return impl_->service().With(
      [&](const State& state) { return state.URL(host_label, path_and_query); });
}

const Config& Sandbox::config() const { return impl_->config(); }

// The count becomes ScriptedReply's remaining. A reply with times 0 is never used up, so replies
// queued behind it for the same endpoint are not reached until ClearScripts().
void Sandbox::Script(std::string host_label, std::string path, Reply reply, int times) {
  if (times < 0) throw std::invalid_argument("Script: times must be 0 or more");
  impl_->service().With([&](State& state) {
    state.scripts[{std::move(host_label), std::move(path)}].push_back({std::move(reply), times});
  });
}

// With 3 hops, path redirects to path/hop/1, that to path/hop/2, and that to final_url. With 1 hop
// the loop does not run and path leads straight to final_url.
void Sandbox::Redirects(RedirectChain chain) {
  if (chain.hops < 1) throw std::invalid_argument("Redirects: hops must be 1 or more");
  const std::string hop_path = chain.path + "/hop/";
  // Gives the address that redirect number hop points to, counted from 1; the last one, where hop
  // equals chain.hops, is final_url. URL() locks and unlocks the state here, before Script() takes
  // the lock itself.
  const auto target = [&](int hop) {
    return hop < chain.hops ? URL(chain.to_host_label, hop_path + std::to_string(hop))
                            : chain.final_url;
  };
  const auto redirect = [&](int hop) {
    return Reply{chain.status, {}, {{"Location", target(hop)}}};
  };
  Script(chain.host_label, chain.path, redirect(1), chain.times);
  // The endpoint for hop answers with redirect hop + 1, because redirect 1 was already given by
  // the starting path.
  for (int hop = 1; hop < chain.hops; ++hop) {
    Script(chain.to_host_label, hop_path + std::to_string(hop), redirect(hop + 1), 0);
  }
}

void Sandbox::ClearScripts() {
  impl_->service().With([](State& state) { state.scripts.clear(); });
}

void Sandbox::SetActivitiesJSON(std::string json) {
  impl_->service().With([&](State& state) { state.activities_json = std::move(json); });
}

void Sandbox::SetProfileJSON(std::string json) {
  impl_->service().With([&](State& state) { state.profile_json = std::move(json); });
}

std::string Sandbox::AcceptToken(std::string access_token) {
  impl_->service().With([&](State& state) { state.bearers.insert(access_token); });
  return "Bearer " + access_token;
}

void Sandbox::SetDelay(std::chrono::milliseconds delay) { impl_->service().SetDelay(delay); }

void Sandbox::HoldNewConnections(bool hold) { impl_->server().HoldNewConnections(hold); }

void Sandbox::SetSso(SsoOptions options) {
  impl_->service().With([&](State& state) { state.sso = std::move(options); });
}

void Sandbox::SetOAuth(OAuthOptions options) {
  impl_->service().With([&](State& state) { state.oauth = std::move(options); });
}

std::vector<Recorded> Sandbox::Requests() const {
  return impl_->service().With([](const State& state) { return state.requests; });
}

std::vector<Recorded> Sandbox::RequestsTo(std::string_view host_label,
                                          std::string_view path) const {
  std::vector<Recorded> selected;
  // Requests() returns a copy, so the filtering runs without the lock and moving entries out
  // leaves the recorded list intact.
  for (auto& request : Requests()) {
    if (request.host_label == host_label && (path.empty() || request.path == path)) {
      selected.push_back(std::move(request));
    }
  }
  return selected;
}

// Issued tokens, tickets, scripts and options stay, so a client that has signed in can carry on.
// Connections() counts from the cleared list and therefore starts again at 0.
void Sandbox::ClearRequests() {
  impl_->service().With([](State& state) {
    state.requests.clear();
    state.failures.clear();
    state.cookies_set.clear();
    state.cookies_received.clear();
  });
}

std::size_t Sandbox::Connections() const {
  return impl_->service().With([](const State& state) {
    // A connection is known by the client's address and port, so several requests kept on one
    // connection count once.
    std::set<std::string> connections;
    for (const auto& request : state.requests) connections.insert(request.connection);
    return connections.size();
  });
}

std::vector<std::string> Sandbox::Failures() const {
  return impl_->service().With([](const State& state) { return state.failures; });
}

std::string Sandbox::LastCsrfToken() const {
  return impl_->service().With([](const State& state) {
    // The newest token is last in the list; before the first one is issued the result is empty
    // text.
    return state.csrf_tokens.empty() ? std::string() : state.csrf_tokens.back().value;
  });
}

std::vector<std::string> Sandbox::IssuedTickets() const {
  return impl_->service().With([](const State& state) {
    std::vector<std::string> tickets;
    tickets.reserve(state.tickets.size());
    for (const auto& ticket : state.tickets) tickets.push_back(ticket.value);
    return tickets;
  });
}

std::vector<Sandbox::IssuedOAuth1Token> Sandbox::IssuedOAuth1Tokens() const {
  return impl_->service().With([](const State& state) { return state.oauth1_tokens; });
}

std::vector<std::string> Sandbox::IssuedAccessTokens() const {
  return impl_->service().With([](const State& state) { return state.access_tokens; });
}

std::vector<std::string> Sandbox::CookiesSet() const {
  return impl_->service().With([](const State& state) { return state.cookies_set; });
}

// Collects the account's email and password, the consumer pair, and the issued values, cookie
// values included, into one list. Duplicates are kept.
std::vector<std::string> Sandbox::IssuedSecrets() const {
  return impl_->service().With([](const State& state) {
    std::vector<std::string> secrets = {state.config.account.email, state.config.account.password,
                                        state.config.consumer_key, state.config.consumer_secret};
    for (const auto& csrf : state.csrf_tokens) secrets.push_back(csrf.value);
    for (const auto& ticket : state.tickets) secrets.push_back(ticket.value);
    for (const auto& token : state.oauth1_tokens) {
      secrets.insert(secrets.end(), {token.token, token.secret, token.mfa_token});
    }
    secrets.insert(secrets.end(), state.access_tokens.begin(), state.access_tokens.end());
    secrets.insert(secrets.end(), state.answer_secrets.begin(), state.answer_secrets.end());
    for (const std::string& cookie : state.cookies_set) {
      const std::size_t equals = cookie.find('=');
      const std::size_t end = cookie.find(';');
      // Takes the text between the first "=" and the first ";". For "SID=abc; Path=/" equals is 3
      // and end is 7, giving "abc". Without a ";" end is npos and substr stops at the end of the
      // text. An empty value, as in "SID=; Path=/", is skipped.
      if (equals != std::string::npos && end > equals + 1) {
        secrets.push_back(cookie.substr(equals + 1, end - equals - 1));
      }
    }
    // Unset fields, such as an mfa_token that was not issued, leave empty strings. These must go,
    // because an empty string is found in every text searched for it.
    std::erase(secrets, std::string());
    return secrets;
  });
}

std::vector<std::string> Sandbox::PersonalValuesServed() const {
  return impl_->service().With([](const State& state) {
    std::vector<std::string> values;
    for (const std::string& document : state.personal_documents) {
      for (std::string& value : JsonValues(document)) values.push_back(std::move(value));
    }
    return values;
  });
}

std::vector<std::string> Sandbox::CookiesReceived() const {
  return impl_->service().With([](const State& state) { return state.cookies_received; });
}

}  // namespace velto::sandbox
