/*
 * Opens traces for library callers and closes them. OpenTrace takes a path and the caller's own
 * list of secrets; OpenRunTrace works from an Environment, collects the secrets itself and writes
 * the opening lines. Either can return an error, or succeed with a null pointer when no writer was
 * made, so a caller must check both.
 */
#include <utility>

#include "credentials/credentials.h"
#include "lib/settings_conversions.h"
#include "lib/trace_access.h"
#include "trace/opening.h"
#include "velto/trace.h"

namespace velto {
namespace {

// What the trace hides besides what the records reveal: the account's credentials and the
// run's other private settings.
trace::RunSecrets SecretsOf(const service::RunSettings& run) {
  trace::RunSecrets secrets{.email = run.email, .password = run.password};
  // A key or secret that is unset adds no entry.
  for (const auto& value : {run.consumer.key, run.consumer.secret}) {
    if (value) secrets.values.push_back(*value);
  }
  // Only the values are hidden; the variables' names are not passed on.
  for (const auto& [name, value] : run.network.proxy_variables) {
    secrets.proxy_addresses.push_back(value);
  }
  secrets.consumer_url = run.consumer.url.value_or("");
  return secrets;
}

}  // namespace

Trace::Trace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Trace::~Trace() = default;

// The writer is not null here, because both openers return before Make when they have none.
void Trace::Close(std::string_view last_line) { impl_->writer->Close(last_line); }

Result<std::unique_ptr<Trace>> OpenTrace(const std::string& path,
                                         const std::vector<std::string>& secrets,
                                         std::chrono::steady_clock::time_point start) {
  trace::RunSecrets hidden;
  hidden.values = secrets;
  auto writer = trace::Open(path, start, hidden, trace::RunFiles{});
  if (!writer) return std::unexpected(writer.error());
  if (!*writer) return nullptr;
  return TraceAccess::Make(std::move(*writer));
}

Result<std::unique_ptr<Trace>> OpenRunTrace(const Environment& environment,
                                            std::string_view first_line,
                                            const std::string& session_file,
                                            std::chrono::steady_clock::time_point start) {
  const service::RunSettings run = lib::RunSettingsOf(environment);
  auto writer =
      trace::Open(run.trace_path, start, SecretsOf(run), {credentials::kEnvFile, session_file});
  if (!writer) return std::unexpected(writer.error());
  // Must precede Begin, which needs a writer. The opening lines are then written before the caller
  // gets the trace, hence ahead of the exchanges of a client made with it.
  if (!*writer) return nullptr;
  (*writer)->Begin(trace::OpeningLines(run, first_line, std::chrono::system_clock::now()));
  return TraceAccess::Make(std::move(*writer));
}

}  // namespace velto
