// A Client's settings: its deadline, its cookie jar and its redirect policy, over the base
// every client of a run is handed alike (base_settings.h).
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "errors/error.h"
#include "platform/http/base_settings.h"
#include "platform/http/request.h"

namespace velto::platform::http {

// Allows or refuses the redirect about to be sent: `via` holds the requests already sent, the
// caller's first. A refusal fails the exchange with a transport error whose cause it is.
using RedirectPolicy =
    std::function<errors::Status(const Request& next, const std::vector<Request>& via)>;

// A Client's own settings over the base it was handed (a Settings passes for its base).
struct Settings : BaseSettings {
  std::chrono::milliseconds timeout{0};  // whole exchange; zero means none
  bool cookie_jar = false;
  RedirectPolicy check_redirect;  // empty: refuse once 10 requests have been sent
};

}  // namespace velto::platform::http
