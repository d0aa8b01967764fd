#include "platform/http/transfer.h"

#include <memory>

#include "platform/http/checked_option.h"
#include "platform/http/exchange_capture.h"
#include "platform/http/handles.h"
#include "platform/http/pool.h"
#include "platform/http/proxy_credentials.h"
#include "platform/http/proxy_decision.h"
#include "platform/http/redirect.h"
#include "platform/http/request.h"
#include "platform/http/trust_store.h"
#include "platform/url/url.h"

namespace velto::platform::http {
namespace {

using Clock = std::chrono::steady_clock;

enum class BodyMode { kPending, kDiscard, kCollect, kSink };

constexpr const char* kTooLarge = "response body too large (over 16 MiB)";

// What the callbacks of one transfer share.
struct State {
  CURL* easy = nullptr;
  const BodyChooser* choose = nullptr;
  Hop hop;
  bool headers_done = false;
  BodyMode mode = BodyMode::kPending;
  Sink sink;
  bool stopped_by_sink = false;
  Collect collect = Collect::kWhole;
  bool prefix_full = false;          // the kept prefix is complete and the rest is left unread
  bool too_large = false;            // a whole body past its bound
  ExchangeRecord* record = nullptr;  // set only for a client with an observer
};

// Once the headers of a response are complete: decide where its body goes.
void EndOfHeaders(State& st) {
  long status = 0;
  curl_easy_getinfo(st.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) {  // an interim response; the real one follows
    st.hop.response.headers.clear();
    return;
  }
  st.hop.response.status = status;
  st.headers_done = true;
  const std::string* location = FindHeader(st.hop.response.headers, "Location");
  if (IsRedirectStatus(status) && location != nullptr) {
    st.hop.redirect = true;
    st.hop.location = *location;
    st.mode = BodyMode::kDiscard;
    return;
  }
  BodyPlan plan = (st.choose != nullptr && *st.choose) ? (*st.choose)(st.hop.response) : BodyPlan{};
  st.sink = std::move(plan.sink);
  st.collect = plan.collect;
  st.mode = st.sink ? BodyMode::kSink : BodyMode::kCollect;
}

// Appends `chunk` to the collected body within its bound; false to stop reading.
bool CollectChunk(State& st, std::string_view chunk) {
  std::string& body = st.hop.response.body;
  const std::size_t limit = st.collect == Collect::kPrefix ? kPrefixLimit : kWholeBodyLimit;
  if (chunk.size() <= limit - body.size()) {
    body.append(chunk);
    return true;
  }
  if (st.collect == Collect::kPrefix) {
    body.append(chunk.substr(0, limit - body.size()));
    st.prefix_full = true;
  } else {
    std::string().swap(body);  // nothing of a body too large is kept
    st.too_large = true;
  }
  return false;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& st = *static_cast<State*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    st.hop.response.headers.clear();
  } else if (line == "\r\n" || line == "\n") {
    EndOfHeaders(st);
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    st.hop.response.headers.push_back({std::string(TrimHeaderText(line.substr(0, colon))),
                                       std::string(TrimHeaderText(line.substr(colon + 1)))});
  }
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& st = *static_cast<State*>(user);
  const std::string_view chunk(data, size * count);
  switch (st.mode) {
    case BodyMode::kPending:
    case BodyMode::kDiscard:
      break;
    case BodyMode::kCollect:
      if (st.record != nullptr) KeepBody(*st.record, chunk);
      if (!CollectChunk(st, chunk)) return 0;
      break;
    case BodyMode::kSink:
      if (st.record != nullptr) KeepBody(*st.record, chunk);
      if (!st.sink(chunk)) {
        st.stopped_by_sink = true;
        return 0;  // stop reading; libcurl ends the transfer
      }
      break;
  }
  return chunk.size();
}

bool HasControlBytes(std::string_view s) {
  for (const unsigned char c : s) {
    if (c == '\r' || c == '\n' || c == '\0') return true;
  }
  return false;
}

[[nodiscard]] errors::Result<SlistPtr> HeaderList(const Request& request) {
  SlistPtr list;
  bool whole = true;  // false once an append failed for want of memory
  auto add = [&list, &whole](const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) whole = false;
    if (grown != nullptr && grown != list.get()) list.reset(grown);  // the first entry
  };
  for (const auto& h : request.headers) {
    if (h.name.empty() || HasControlBytes(h.name) || HasControlBytes(h.value) ||
        h.name.find(':') != std::string::npos) {
      return errors::Fail(errors::New("net/http: invalid header field for \"" +
                                      (HasControlBytes(h.name) ? std::string("?") : h.name) +
                                      "\""));
    }
    // "Name;" sends a header with an empty value; "Name:" would remove it.
    add(h.value.empty() ? h.name + ";" : h.name + ": " + h.value);
  }
  add("Expect:");  // no 100-continue round trip
  if (request.body && request.Get("Content-Type") == nullptr) add("Content-Type:");
  if (!whole) return errors::Fail(errors::New("cannot hold the request's headers"));
  return list;
}

// Every method option is set each time: the handle keeps options between exchanges.
[[nodiscard]] errors::Status SetMethod(CURL* easy, const BaseSettings& base,
                                       const Request& request) {
  const char* const none = nullptr;
  if (auto set = VELTO_SET_OPTION(easy, base, CURLOPT_CUSTOMREQUEST, none); !set) return set;
  // HTTPGET also clears POST and NOBODY.
  if (auto set = VELTO_SET_OPTION(easy, base, CURLOPT_HTTPGET, 1L); !set) return set;
  if (request.method == "HEAD") return VELTO_SET_OPTION(easy, base, CURLOPT_NOBODY, 1L);
  if (request.body) {
    const errors::Status sets[] = {
        VELTO_SET_OPTION(easy, base, CURLOPT_POST, 1L),
        VELTO_SET_OPTION(easy, base, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body->size())),
        VELTO_SET_OPTION(easy, base, CURLOPT_POSTFIELDS, request.body->data()),
    };
    for (const errors::Status& set : sets) {
      if (!set) return set;
    }
  }
  const bool plain = request.method == "GET" || (request.method == "POST" && request.body);
  if (plain) return {};
  return VELTO_SET_OPTION(easy, base, CURLOPT_CUSTOMREQUEST, request.method.c_str());
}

// Whether the failure `rc` of a proxied transfer was the proxy's own and libcurl's text does not
// name it: it could not be connected to, or its certificate failed.
bool ProxysFailure(CURL* easy, CURLcode rc) {
  if (rc == CURLE_COULDNT_CONNECT) return true;
  long proxy_verify = 0;
  return rc == CURLE_PEER_FAILED_VERIFICATION &&
         curl_easy_getinfo(easy, CURLINFO_PROXY_SSL_VERIFYRESULT, &proxy_verify) == CURLE_OK &&
         proxy_verify != 0;
}

// `reason` led by "proxy <address>: " when the failure was `proxy`'s own (empty: none used).
std::string ProxyNamed(CURL* easy, CURLcode rc, const std::string& proxy, std::string reason) {
  if (proxy.empty() || !ProxysFailure(easy, rc)) return reason;
  return "proxy " + WithUserInfoHidden(proxy) + ": " + reason;
}

// Hands libcurl the decision for `request` (proxy_decision.h), so that it does not decide again
// from the environment: the proxy, or the empty text for none, and an empty no_proxy.
[[nodiscard]] errors::Status SetProxy(CURL* easy, const BaseSettings& base,
                                      const std::string& proxy) {
  if (auto set = VELTO_SET_OPTION(easy, base, CURLOPT_PROXY, proxy.c_str()); !set) return set;
  return VELTO_SET_OPTION(easy, base, CURLOPT_NOPROXY, "");
}

}  // namespace

errors::Status PrepareHandle(CURL* easy, const Settings& settings) {
  const errors::Status sets[] = {
      VELTO_SET_OPTION(easy, settings, CURLOPT_SHARE, SharedPool(settings)),
      VELTO_SET_OPTION(easy, settings, CURLOPT_NOSIGNAL, 1L),
      VELTO_SET_OPTION(easy, settings, CURLOPT_HEADERFUNCTION, &OnHeader),
      VELTO_SET_OPTION(easy, settings, CURLOPT_WRITEFUNCTION, &OnBody),
  };
  for (const errors::Status& set : sets) {
    if (!set) return set;
  }
  if (settings.cookie_jar) {  // in memory only
    if (auto set = VELTO_SET_OPTION(easy, settings, CURLOPT_COOKIEFILE, ""); !set) return set;
  }
  return SetGuards(easy, settings);
}

std::string Describe(const Request& request) {
  auto parsed = url::Parse(request.url);
  std::string where = parsed ? parsed->scheme + "://" + parsed->host + parsed->raw_path : "?";
  return request.method + " \"" + where + "\"";
}

errors::Result<Hop> Transfer(CURL* easy, const BaseSettings& base, const Request& request,
                             const Deadline& deadline, const BodyChooser& choose,
                             ExchangeRecord* record) {
  const std::string proxy = DecideProxy(base.network.proxy_variables, request.url).address;
  if (record != nullptr) AddHop(*record, request, proxy);
  long timeout_ms = 0;
  if (deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    if (left <= 0) {
      return errors::Fail(errors::New(Describe(request) + ": deadline exceeded"));
    }
    timeout_ms = static_cast<long>(left);
  }
  auto headers = HeaderList(request);
  if (!headers) return errors::Fail(headers.error());
  if (const std::size_t size = request.HeadSize(); size > kMaxRequestHead) {
    // libcurl would open the connection first and then fail without a reason.
    return errors::Fail(errors::New(Describe(request) + ": request too large (" +
                                    std::to_string(size) + " bytes)"));
  }
  auto trusted = SetTrust(easy, base);
  if (!trusted) {
    return errors::Fail(errors::New(Describe(request) + ": " + trusted.error()->Error()));
  }
  if (auto proxied = SetProxy(easy, base, proxy); !proxied) {
    return errors::Fail(errors::New(Describe(request) + ": " + proxied.error()->Error()));
  }

  State st;
  st.easy = easy;
  st.choose = &choose;
  st.hop.response.url = request.url;
  st.record = record;
  Capture capture{record, base.observer};
  char error_text[CURL_ERROR_SIZE] = {};
  // Whatever is set below points into this frame: unset on every way out.
  const struct Unset {
    CURL* easy;
    const BaseSettings& base;
    ~Unset() {
      char* const no_buffer = nullptr;
      curl_slist* const no_headers = nullptr;
      const errors::Status unsets[] = {
          VELTO_SET_OPTION(easy, base, CURLOPT_ERRORBUFFER, no_buffer),
          VELTO_SET_OPTION(easy, base, CURLOPT_HTTPHEADER, no_headers),
      };
      (void)unsets;  // a refused unset changes nothing: the next exchange sets both anew
    }
  } unset{easy, base};
  const errors::Status sets[] = {
      VELTO_SET_OPTION(easy, base, CURLOPT_URL, request.url.c_str()),
      VELTO_SET_OPTION(easy, base, CURLOPT_ERRORBUFFER, static_cast<char*>(error_text)),
      VELTO_SET_OPTION(easy, base, CURLOPT_HEADERDATA, static_cast<void*>(&st)),
      VELTO_SET_OPTION(easy, base, CURLOPT_WRITEDATA, static_cast<void*>(&st)),
      VELTO_SET_OPTION(easy, base, CURLOPT_HTTPHEADER, headers->get()),
      VELTO_SET_OPTION(easy, base, CURLOPT_TIMEOUT_MS, timeout_ms),
      SetMethod(easy, base, request),
  };
  for (const errors::Status& set : sets) {
    if (!set) return errors::Fail(errors::New(Describe(request) + ": " + set.error()->Error()));
  }
  if (record != nullptr) {
    if (auto started = StartCapture(easy, base, capture); !started) {
      return errors::Fail(errors::New(Describe(request) + ": " + started.error()->Error()));
    }
  }

  const CURLcode rc = curl_easy_perform(easy);
  if (record != nullptr) EndCapture(easy, base, capture);
  if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && (st.stopped_by_sink || st.prefix_full))) {
    if (!st.headers_done) EndOfHeaders(st);  // a response whose header block never ended
    return std::move(st.hop);
  }
  const std::string reason =
      st.too_large ? std::string(kTooLarge)
                   : ProxyNamed(easy, rc, proxy,
                                HideProxyCredentials(
                                    error_text[0] != '\0' ? error_text : curl_easy_strerror(rc),
                                    base.network));
  // A store that could not be read trusts nothing: its reason, not libcurl's, says why.
  const errors::Error unread =
      rc == CURLE_PEER_FAILED_VERIFICATION ? (*trusted)->Failure() : nullptr;
  auto failure = errors::New(Describe(request) + ": " + (unread ? unread->Error() : reason));
  if (!st.headers_done) return errors::Fail(failure);
  st.hop.broken_body = failure;  // the response arrived, its body broke off
  return std::move(st.hop);
}

}  // namespace velto::platform::http
