#include "platform/run_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace velto::platform::run_signals {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<LastWords*> last_words{nullptr};
// How many Deferral scopes are open, and the first signal that came during one (0: none). A
// handler
// records the signal before it looks at the depth, and the scope's end clears the depth before
// it looks at the signal; whichever sees both takes the signal (exchange), so it is never lost
// nor acted on twice.
std::atomic<int> depth{0};
std::atomic<int> pending{0};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<LastWords*>::is_always_lock_free,
              "the handler may use only lock-free atomics");

// Says the last words and ends the process by `signal` with its default action.
[[noreturn]] void EndBy(int signal) {
  if (LastWords* words = last_words.exchange(nullptr); words != nullptr) words->Say(signal);
  struct sigaction fallback{};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(signal, &fallback, nullptr);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &mask, nullptr);
  (void)::raise(signal);
  ::_exit(128 + signal);  // not reached: each of the three ends the process by default
}

void Handle(int signal) {
  const int saved_errno = errno;
  int none = 0;
  pending.compare_exchange_strong(none, signal);  // the first one held wins
  if (depth.load() == 0) {
    if (const int taken = pending.exchange(0); taken != 0) EndBy(taken);
  }
  errno = saved_errno;
}

}  // namespace

void Install() {
  for (const int signal : kSignals) {
    struct sigaction current{};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction handler{};
    handler.sa_handler = Handle;
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    for (const int other : kSignals) sigaddset(&handler.sa_mask, other);
    ::sigaction(signal, &handler, nullptr);
  }
}

void SetLastWords(LastWords* words) { last_words.store(words); }

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal";
  }
}

Deferral::Deferral() { depth.fetch_add(1); }

Deferral::~Deferral() {
  if (depth.fetch_sub(1) != 1) return;
  if (const int signal = pending.exchange(0); signal != 0) EndBy(signal);
}

}  // namespace velto::platform::run_signals
