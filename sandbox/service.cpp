/*
 * Answers each request in a fixed order: record it, refuse it if it has no host or a malformed
 * path, use a queued script, and otherwise hand it to the code for its host label. Handle does all
 * this under the state lock and waits out the delay after releasing it. The delay has its own
 * mutex and stop flag, so Stop() can wake waiting responses without touching the state.
 */
#include "sandbox/service.h"

#include "sandbox/connectapi_host.h"
#include "sandbox/encoding.h"
#include "sandbox/localhost_host.h"
#include "sandbox/sandbox_exchange.h"
#include "sandbox/sso_host.h"

namespace velto::sandbox {
namespace {

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// "sso" for "sso.localhost:1234", "" for "localhost" and "127.0.0.1", else the host name.
std::string HostLabel(std::string_view host) {
  const std::size_t colon = host.rfind(':');
  // Only a tail of digits counts as a port. "sso.localhost:1234" loses ":1234", while "[::1]"
  // stays whole because "1]" is not all digits.
  if (colon != std::string_view::npos &&
      host.find_first_not_of("0123456789", colon + 1) == std::string_view::npos) {
    host = host.substr(0, colon);
  }
  std::string name = Lowered(host);
  if (name == "localhost" || name == "127.0.0.1") return {};
  constexpr std::string_view kSuffix = ".localhost";
  if (name.ends_with(kSuffix)) return name.substr(0, name.size() - kSuffix.size());
  return name;
}

// Path and query are stored undecoded; Answer decodes the path for itself. A missing Host header
// is stored as empty text.
Recorded Record(const HttpRequest& request) {
  const Target target = SplitTarget(request.target);
  Recorded record;
  const std::string* host = request.Host();
  record.host = host ? *host : std::string();
  record.host_label = HostLabel(record.host);
  record.method = request.method;
  record.path = target.path;
  record.query = target.query;
  record.headers = request.headers;
  record.body = request.body;
  record.connection = request.remote;
  record.version = request.version;
  return record;
}

HttpResponse FromReply(const Reply& reply, const HttpRequest& request) {
  return {reply.status, reply.headers,   reply.body + EchoText(request, reply.echo),
          reply.fault,  reply.cut_after, reply.filler,
          reply.reason};
}

// The next scripted reply for the host and path, spent, if one is queued.
std::optional<Reply> TakeScript(State& state, const std::string& label, const std::string& path) {
  const auto found = state.scripts.find({label, path});
  if (found == state.scripts.end() || found->second.empty()) return std::nullopt;
  ScriptedReply& next = found->second.front();
  // Copied before the pop below, which destroys the queue entry that next refers to.
  Reply reply = next.reply;
  // A reply for 2 requests goes from 2 to 1, then to 0 and is removed. One that starts at 0 is not
  // counted down and stays at the front.
  if (next.remaining > 0) {
    --next.remaining;
    if (next.remaining == 0) found->second.pop_front();
  }
  return reply;
}

}  // namespace

// The delay is read in the initializer, before the body moves config away.
Service::Service(Config config, int port) : delay_ms_(config.delay.count()) {
  state_.config = std::move(config);
  state_.port = port;
}

HttpResponse Service::Handle(const HttpRequest& request) {
  HttpResponse response;
  {
    std::lock_guard lock(mutex_);
    // Recorded before answering, so refused and scripted requests are listed too. The reference
    // passed to Answer stays valid only while nothing else is appended to requests, which the lock
    // ensures against other threads.
    state_.requests.push_back(Record(request));
    response = Answer(request, state_.requests.back());
    // Done here rather than in the host code, so cookies from scripted replies are noted as well.
    for (const auto& [name, value] : response.headers) {
      if (HeaderNameEquals(name, "Set-Cookie")) state_.cookies_set.push_back(value);
    }
  }
  // Outside the lock, so a waiting response holds up neither other requests nor the test's own
  // calls.
  Delay();
  return response;
}

HttpResponse Service::Answer(const HttpRequest& request, Recorded& record) {
  const std::string* cookie = request.Header("Cookie");
  if (cookie != nullptr && record.host_label == "sso") state_.cookies_received.push_back(*cookie);
  const auto path = PercentDecode(record.path, false);
  Exchange exchange{request, record.host_label, path.value_or(record.path),
                    SplitTarget(request.target).query, state_};
  // Must come before the label is used: an empty host gives the same empty label as localhost and
  // would be served as such.
  if (record.host.empty()) return RefuseText(exchange, 400, "missing Host header");
  if (!path) return RefuseText(exchange, 400, "malformed path");
  // Scripts come before the choice of host, so even an unknown host can be scripted, but a request
  // refused above does not use one up.
  if (auto scripted = TakeScript(state_, record.host_label, *path))
    return FromReply(*scripted, request);
  if (record.host_label.empty()) return ServeLocalhost(exchange);
  if (record.host_label == "sso") return ServeSso(exchange);
  if (record.host_label == "connectapi") return ServeConnectApi(exchange);
  return RefuseText(exchange, 421, "unknown host " + record.host);
}

void Service::Delay() {
  const std::chrono::milliseconds delay(delay_ms_.load());
  if (delay.count() <= 0) return;
  std::unique_lock lock(stop_mutex_);
  // The predicate ignores spurious wakeups and ends the wait at once if Stop() has already run. A
  // later SetDelay does not alter a wait in progress.
  stop_signal_.wait_for(lock, delay, [this] { return stopping_; });
}

void Service::Stop() {
  {
    // Setting the flag under the mutex keeps a thread that has just tested it from falling asleep
    // and missing the notification.
    std::lock_guard lock(stop_mutex_);
    stopping_ = true;
  }
  stop_signal_.notify_all();
}

}  // namespace velto::sandbox
