// The service the sandbox plays: records each request, answers it from a script when one is
// queued for its host and path, and otherwise with the built-in behaviour of its host.
//
// Handle() may run on many threads at once; the state is guarded by one mutex, held for the
// whole of an answer except the configured delay, which Stop() cuts short.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "sandbox/http_message.h"
#include "sandbox/service_state.h"

namespace velto::sandbox {

class Service {
 public:
  Service(Config config, int port);

  HttpResponse Handle(const HttpRequest& request);

  // Runs `action` with the state locked and returns its result.
  template <typename Action>
  auto With(Action&& action) const {
    std::lock_guard lock(mutex_);
    return action(state_);
  }
  template <typename Action>
  auto With(Action&& action) {
    std::lock_guard lock(mutex_);
    return action(state_);
  }

  void SetDelay(std::chrono::milliseconds delay) { delay_ms_ = delay.count(); }
  // Releases responses waiting out their delay; later ones are not delayed.
  void Stop();

 private:
  HttpResponse Answer(const HttpRequest& request, Recorded& record);
  void Delay();

  mutable std::mutex mutex_;
  State state_;
  std::atomic<std::chrono::milliseconds::rep> delay_ms_;
  std::mutex stop_mutex_;
  std::condition_variable stop_signal_;
  bool stopping_ = false;
};

}  // namespace velto::sandbox
