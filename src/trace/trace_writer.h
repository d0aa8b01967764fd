// The trace of a run: a transcript of every exchange that is safe to attach to a public bug
// report (VELTO_TRACE=<path>).
//
//   auto trace = trace::Open(path, start, {.email = ..., ...}, {".env", session_file});
//   if (!trace) Fatal("Failed to open trace: " + trace.error()->Error());
//   settings.observer = trace->get();  // null when the path is empty
//   ...
//   if (*trace) (*trace)->Close("exit 0");
//
// The file is made anew in place of the path, readable and writable by its owner only
// (file.h, CreateInPlace). It opens with the lines Begin is given (opening.h). Each exchange's
// record (record_text.h) is written as the exchange goes, each request's head once it is sent
// and its answer once it is whole, so a run that hangs or stops leaves the request in flight;
// Close writes the last line, and a signal that ends the run writes its own
// ("exit by SIGTERM", platform/run_signals.h). It fails closed: every line written passes the
// scrubber (secrets.h), which hides every private value learnt so far: those the caller hands
// in, those it learns later (Learn), and everything the records reveal. A write that fails is
// dropped: the trace never changes the run. The writer reads no environment variable.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "platform/file.h"
#include "platform/http/exchange_observer.h"
#include "platform/run_signals.h"
#include "trace/record_text.h"
#include "trace/secrets.h"

namespace velto::trace {

// The private values of a run that its settings give.
struct RunSecrets {
  std::string email;
  std::string password;
  std::vector<std::string> values{};  // the consumer key and secret, and any other
  // The values of the proxy variables: their user and password are learnt as libcurl decodes
  // them.
  std::vector<std::string> proxy_addresses{};
  // The consumer document's address: the values of its query are learnt.
  std::string consumer_url{};
};

// The longest last line, in bytes; a longer one is cut.
inline constexpr std::size_t kLastLineLimit = std::size_t{4} << 10;

class Writer : public platform::http::ExchangeObserver, public platform::run_signals::LastWords {
 public:
  Writer(int fd, std::chrono::steady_clock::time_point run_start, const RunSecrets& secrets);
  ~Writer() override;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Learns a private value known outside any exchange (a loaded session's user name and
  // Authorization value).
  void Learn(std::string_view value);
  // Writes the trace's opening lines (opening.h).
  void Begin(std::string_view opening);
  void Progress(const platform::http::ExchangeRecord& exchange) override;
  void Observe(const platform::http::ExchangeRecord& exchange) override;
  // Writes `last_line` as one line, scrubbed and cut at kLastLineLimit, and closes the file;
  // later writes are dropped.
  void Close(std::string_view last_line);
  // "exit by SIGTERM" (and so on) on a line of its own, when a signal ends the run.
  void Say(int signal) noexcept override;

 private:
  void Write(std::string_view text);

  std::optional<platform::file::Fd> fd_;  // none once closed
  // False while a write may have left a line unfinished, read by Say.
  std::atomic<bool> at_line_start_{true};
  std::chrono::steady_clock::time_point run_start_;
  Secrets secrets_;
  int records_ = 0;
  std::optional<RecordCursor> record_;  // the record of the exchange under way
};

// The run's own files, which a trace may not be: it would destroy them.
struct RunFiles {
  std::string env_file;
  std::string session_file;
};

// The trace at `path` opened, or null when `path` is empty. A path that is one of `files`, or
// the file standard output or error writes to, is refused: "<path> is the .env file" (the
// session file, standard output's file, standard error's file).
[[nodiscard]] errors::Result<std::unique_ptr<Writer>> Open(
    std::string_view path, std::chrono::steady_clock::time_point run_start,
    const RunSecrets& secrets, const RunFiles& files);

}  // namespace velto::trace
