// The library's way to the trace writer behind a velto::Trace, for the clients it makes.
#pragma once

#include <memory>

#include "trace/trace_writer.h"
#include "velto/trace.h"

namespace velto {

struct Trace::Impl {
  std::unique_ptr<trace::Writer> writer;
};

struct TraceAccess {
  static std::unique_ptr<Trace> Make(std::unique_ptr<trace::Writer> writer) {
    return std::unique_ptr<Trace>(new Trace(std::make_unique<Trace::Impl>(std::move(writer))));
  }
  static trace::Writer* Writer(Trace& t) { return t.impl_->writer.get(); }
};

}  // namespace velto
