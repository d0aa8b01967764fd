#include <utility>

#include "lib/trace_access.h"
#include "platform/file.h"
#include "velto/trace.h"

namespace velto {

Trace::Trace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Trace::~Trace() = default;

void Trace::Close(std::string_view last_line) { impl_->writer->Close(last_line); }

Result<std::unique_ptr<Trace>> OpenTrace(const std::string& path,
                                         const std::vector<std::string>& secrets,
                                         std::chrono::steady_clock::time_point start) {
  auto fd = platform::file::CreateInPlace(path, 0600);
  if (!fd) return std::unexpected(fd.error());
  return TraceAccess::Make(std::make_unique<trace::Writer>(*fd, start, secrets));
}

}  // namespace velto
