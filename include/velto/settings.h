// What a caller may set for a service client beyond its domain: where its progress lines go,
// a trace of its exchanges and a shorter bound on each exchange.
//
//   velto::Settings settings{.progress = &std::cerr};
//   auto client = velto::NewClient("", settings);
//
// The settings are read when the client is made; what they point to must outlive it. Every
// HTTP exchange of the client, of its sign-in and of the consumer document is made with them.
#pragma once

#include <chrono>
#include <optional>
#include <ostream>

#include "velto/trace.h"

namespace velto {

struct Settings {
  // Where the sign-in writes its progress lines ("Logging in to Garmin Connect (...) using SSO
  // flow...", one per step). Null: nowhere.
  std::ostream* progress = nullptr;
  // The trace every exchange is written to (trace.h). Null: none, at no cost.
  Trace* trace = nullptr;
  // Bounds each exchange (connecting, every redirect and the whole body) below its own
  // bound of 30 seconds. None: 30 seconds.
  std::optional<std::chrono::milliseconds> deadline{};
};

}  // namespace velto
