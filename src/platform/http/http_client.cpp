/*
 * Carries out an exchange as a chain of transfers over the client's one easy handle. Do calls
 * Exchange directly, or wraps it with a timed record when the settings name an observer. Exchange
 * sends the current request, returns the response if it is final, and otherwise derives the next
 * request, asks the redirect policy and loops. The handle is prepared in the constructor, so a
 * failure there is kept and returned by each later exchange. The functions at the end build the
 * body choosers and sinks that callers pass to Do.
 */
#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <algorithm>

#include "platform/http/handles.h"
#include "platform/http/pool.h"
#include "platform/http/redirect.h"
#include "platform/http/transfer.h"
#include "platform/url/url.h"

namespace velto::platform::http {
namespace {

// The deadline an exchange gets: `timeout` (zero: none) under the base's cap, if one is set.
std::chrono::milliseconds EffectiveTimeout(const Settings& settings) {
  if (!settings.deadline_cap) return settings.timeout;
  const std::chrono::milliseconds cap = *settings.deadline_cap;
  // With a cap of 10 s, a timeout of 30 s becomes 10 s, one of 5 s stays, and a timeout of 0
  // (none) becomes 10 s.
  return settings.timeout.count() > 0 ? std::min(settings.timeout, cap) : cap;
}

}  // namespace

// The client's own easy handle: it keeps the cookie jar between exchanges. It is prepared
// once and never reset (resetting and enabling the cookie engine anew leaks in libcurl 7.88).
// A guard libcurl refused while preparing it fails every exchange.
struct Client::Handle {
  explicit Handle(const Settings& settings) : easy(curl_easy_init()) {
    // The constructor cannot return an error, so the pointer stays null and Exchange reports it.
    if (!easy) return;
    if (auto prepared = PrepareHandle(easy.get(), settings); !prepared) refusal = prepared.error();
  }
  EasyPtr easy;
  errors::Error refusal;
};

Client::Client(Settings settings) : settings_(std::move(settings)) {
  // Must come before Handle's constructor, which calls curl_easy_init.
  InitLibcurl();
  handle_ = std::make_unique<Handle>(settings_);
}

Client::~Client() = default;

errors::Result<Response> Client::Do(const Request& request, const BodyChooser& choose) {
  if (settings_.observer == nullptr) return Exchange(request, choose, nullptr);
  ExchangeRecord record;
  record.start = std::chrono::steady_clock::now();
  auto response = Exchange(request, choose, &record);
  record.duration = std::chrono::steady_clock::now() - record.start;
  // A body that broke off arrives here as an error too, so the observer sees its text along with
  // whatever the record gathered.
  if (!response) record.error = response.error()->Error();
  settings_.observer->Observe(record);
  return response;
}

errors::Result<Response> Client::Exchange(const Request& request, const BodyChooser& choose,
                                          ExchangeRecord* record) {
  if (!handle_->easy) return errors::Fail(errors::New("http: cannot create a handle"));
  if (handle_->refusal) {
    return errors::Fail(errors::New(Describe(request) + ": " + handle_->refusal->Error()));
  }
  // Fixed once before the loop, so redirects share the time left instead of each starting anew.
  Deadline deadline;
  if (const auto timeout = EffectiveTimeout(settings_); timeout.count() > 0) {
    deadline = std::chrono::steady_clock::now() + timeout;
  }
  // The conditional yields a temporary in both cases; binding it to a const reference keeps it
  // alive until the function returns.
  const RedirectPolicy& policy =
      settings_.check_redirect ? settings_.check_redirect : RedirectPolicy(DefaultRedirectPolicy);

  std::vector<Request> via;
  Request current = request;
  bool keep_authorization = true;
  for (;;) {
    auto hop = Transfer(handle_->easy.get(), settings_, current, deadline, choose, record);
    if (!hop) return errors::Fail(hop.error());
    // Only the final response's body matters to the caller, so one that broke off on a redirect
    // does not end the exchange.
    if (!hop->redirect && hop->broken_body) {
      return errors::Fail(
          std::make_shared<BrokenBody>(std::move(hop->broken_body), std::move(hop->response)));
    }
    if (!hop->redirect) return std::move(hop->response);

    auto next =
        NextRequest(request, current, hop->response.status, hop->location, keep_authorization);
    if (!next) return errors::Fail(errors::Wrap(Describe(current), next.error()));
    // Moved only after NextRequest and the error text have used it. The policy thus sees the
    // requests already sent, oldest first: one at the first redirect.
    via.push_back(std::move(current));
    if (auto allowed = policy(*next, via); !allowed) {
      return errors::Fail(errors::Wrap(Describe(*next), allowed.error()));
    }
    current = std::move(*next);
  }
}

// The chunk on which the sink stops is not counted. With a drain of 64 KiB and later chunks of 16
// KiB, four more are dropped and the fifth returns false. The state is never reset, so one wrapped
// sink serves one body.
Sink DrainAfter(Sink sink, std::size_t drain) {
  return [sink = std::move(sink), drain, stopped = false,
          drained = std::size_t{0}](std::string_view chunk) mutable {
    if (!stopped) {
      stopped = !sink(chunk);
      return true;
    }
    drained += chunk.size();
    return drained <= drain;
  };
}

BodyChooser StreamOn200(Sink sink) {
  // Only exactly 200 reaches the sink; a 206 is kept as a prefix, just like an error body.
  return [sink = std::move(sink)](const Response& head) {
    return head.status == 200 ? BodyPlan(sink) : BodyPlan(Collect::kPrefix);
  };
}

BodyChooser WholeOn200() {
  return
      [](const Response& head) { return head.status == 200 ? Collect::kWhole : Collect::kPrefix; };
}

BodyChooser Discard() {
  return [](const Response&) { return Sink([](std::string_view) { return true; }); };
}

}  // namespace velto::platform::http
