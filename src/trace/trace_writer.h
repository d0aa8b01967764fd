// The trace of a run: a transcript of every exchange that is safe to attach to a public bug
// report (VELTO_TRACE=<path>).
//
//   auto trace = trace::Open(settings.trace_path, start, secrets);
//   if (!trace) Fatal("Failed to open trace: " + trace.error()->Error());
//   base.observer = trace->get();  // null when the path is empty
//   ...
//   if (*trace) (*trace)->Close("exit 0");
//
// The file is made anew in place of the path, readable and writable by its owner only
// (file.h, CreateInPlace). It opens with the lines Begin is given (opening.h). Each exchange's
// record (record_text.h) is written as the exchange goes, each request's head once it is sent
// and its answer as it arrives, so a run that hangs or stops leaves the request in flight;
// Close writes the last line. Nothing that is written holds a credential or a
// personal value: the secrets its opener is handed (the e-mail and password, the consumer
// credentials, the proxy passwords: ProxySecrets), and everything the records reveal, are hidden
// wherever they stand. A write that fails is dropped: the trace never changes the run.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "platform/http/exchange_observer.h"
#include "platform/http/network_settings.h"
#include "platform/run_signals.h"
#include "trace/record_text.h"
#include "trace/redaction.h"

namespace velto::trace {

class Writer : public platform::http::ExchangeObserver, public platform::run_signals::LastWords {
 public:
  Writer(int fd, std::chrono::steady_clock::time_point run_start,
         const std::vector<std::string>& secrets);
  ~Writer() override;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Writes the trace's opening lines (opening.h), their credentials removed.
  void Begin(std::string_view opening);
  void Progress(const platform::http::ExchangeRecord& exchange) override;
  void Observe(const platform::http::ExchangeRecord& exchange) override;
  // Writes `last_line` (its credentials removed) and closes the file; later writes are dropped.
  void Close(std::string_view last_line);
  // "exit by SIGTERM" (and so on) on a line of its own, when a signal ends the run.
  void Say(int signal) noexcept override;

 private:
  void Write(std::string_view text);

  int fd_;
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

// The trace at `path` opened, or null when `path` is empty; `secrets` are the run's values that
// it hides wherever they stand. A path that is one of `files`, or the file standard output or
// error writes to, is refused: "<path> is the .env file" (the session file, standard output's
// file, standard error's file).
[[nodiscard]] errors::Result<std::unique_ptr<Writer>> Open(
    std::string_view path, std::chrono::steady_clock::time_point run_start,
    const std::vector<std::string>& secrets, const RunFiles& files);

// The secrets the proxy addresses of `network` hold, as a record may show them: for
// "http://user:password@host", user:password, the password and the password form-decoded.
[[nodiscard]] std::vector<std::string> ProxySecrets(const platform::http::NetworkSettings& network);

}  // namespace velto::trace
