#include <utility>

#include "lib/trace_access.h"
#include "velto/trace.h"

namespace velto {

Trace::Trace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Trace::~Trace() = default;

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

}  // namespace velto
