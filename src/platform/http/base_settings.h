// What every HTTP client of a run is handed alike, from the service client down to the token
// requests: the base of each Client's Settings. Whoever builds a Client passes the base it was
// given on whole, so a field added here reaches every exchange without touching a call site.
// The product hands in the run's network settings and, when tracing, the trace's observer; the
// other fields are seams for tests, so that no process-wide switch exists for a test to flip.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <optional>

#include "platform/http/exchange_observer.h"
#include "platform/http/network_settings.h"

namespace velto::platform::http {

class TrustStore;

struct BaseSettings {
  // The run's trust and proxy variables, read once (network_settings.h). Empty: none set.
  NetworkSettings network;
  // Caps every exchange's deadline, so a test can show how a silent server is cut off without
  // waiting the full 30 seconds. None: each Client's own deadline holds.
  std::optional<std::chrono::milliseconds> deadline_cap;
  // Makes libcurl's answer to this option a refusal (as an older libcurl that does not know it
  // would answer), so a test can show that a refused security setting ends the exchange before
  // anything is sent (checked_option.h).
  std::optional<CURLoption> refused_option;
  // Shown every exchange when it is over (the trace of a run); must outlive every client built
  // over this base. None: nothing is gathered, at no cost.
  ExchangeObserver* observer = nullptr;
  // The certificate stores to verify with (trust_store.h), so a test can show what one store
  // keeps between connections. Null: the process's. It must outlive every client built over it.
  TrustStore* trust_store = nullptr;
};

}  // namespace velto::platform::http
