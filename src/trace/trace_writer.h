// The trace of a run: a transcript of every exchange that is safe to attach to a public bug
// report (VELTO_TRACE=<path>).
//
//   auto trace = trace::OpenFromEnvironment(start, {email, password}, {".env", session_file});
//   if (!trace) Fatal("Failed to open trace: " + trace.error()->Error());
//   settings.observer = trace->get();  // null when VELTO_TRACE is unset or empty
//   ...
//   if (*trace) (*trace)->Close("exit 0");
//
// The file is made anew in place of the path, readable and writable by its owner only
// (file.h, CreateInPlace). Each exchange's record (record_text.h) is written and flushed as
// soon as the exchange is over, so a run that stops leaves every record up to the last
// exchange; Close writes the last line, and a signal that ends the run writes its own
// ("exit by SIGTERM", platform/run_signals.h). Nothing that is written holds a credential or a
// personal value: the e-mail and password, the consumer credentials and proxy passwords of the
// environment, and everything the records reveal, are hidden wherever they stand. A write
// that fails is dropped: the trace never changes the run.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "platform/http/exchange_observer.h"
#include "platform/run_signals.h"
#include "trace/redaction.h"

namespace velto::trace {

class Writer : public platform::http::ExchangeObserver, public platform::run_signals::LastWords {
 public:
  Writer(int fd, std::chrono::steady_clock::time_point run_start,
         const std::vector<std::string>& secrets);
  ~Writer() override;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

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
};

// The run's own files, which a trace may not be: it would destroy them.
struct RunFiles {
  std::string env_file;
  std::string session_file;
};

// The trace VELTO_TRACE names, opened, or null when it is unset or empty. `secrets` are the
// run's credentials besides those of the environment that the writer reads itself. A path that
// is one of `files`, or the file standard output or error writes to, is refused:
// "<path> is the .env file" (the session file, standard output's file, standard error's file).
[[nodiscard]] errors::Result<std::unique_ptr<Writer>> OpenFromEnvironment(
    std::chrono::steady_clock::time_point run_start, const std::vector<std::string>& secrets,
    const RunFiles& files);

}  // namespace velto::trace
