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
// (file.h, CreateInPlace). Each exchange's record (record_text.h) is written and flushed as
// soon as the exchange is over, so a run that stops leaves every record up to the last
// exchange; Close writes the last line. Nothing that is written holds a credential or a
// personal value: the secrets its opener is handed (the e-mail and password, the consumer
// credentials, the proxy passwords: ProxySecrets), and everything the records reveal, are hidden
// wherever they stand. A write that fails is dropped: the trace never changes the run.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "platform/file.h"
#include "platform/http/exchange_observer.h"
#include "platform/http/network_settings.h"
#include "trace/redaction.h"

namespace velto::trace {

class Writer : public platform::http::ExchangeObserver {
 public:
  Writer(int fd, std::chrono::steady_clock::time_point run_start,
         const std::vector<std::string>& secrets);
  ~Writer() override = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Observe(const platform::http::ExchangeRecord& exchange) override;
  // Writes `last_line` (its credentials removed) and closes the file; later writes are dropped.
  void Close(std::string_view last_line);

 private:
  void Write(std::string_view text);

  std::optional<platform::file::Fd> fd_;  // none once closed
  std::chrono::steady_clock::time_point run_start_;
  Secrets secrets_;
  int records_ = 0;
};

// The trace at `path` opened, or null when `path` is empty; `secrets` are the run's values that
// it hides wherever they stand.
[[nodiscard]] errors::Result<std::unique_ptr<Writer>> Open(
    std::string_view path, std::chrono::steady_clock::time_point run_start,
    const std::vector<std::string>& secrets);

// The secrets the proxy addresses of `network` hold, as a record may show them: for
// "http://user:password@host", user:password, the password and the password form-decoded.
[[nodiscard]] std::vector<std::string> ProxySecrets(const platform::http::NetworkSettings& network);

}  // namespace velto::trace
