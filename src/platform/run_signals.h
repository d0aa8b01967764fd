// The run's handling of SIGINT, SIGTERM and SIGHUP: one mechanism for the whole process.
//
//   run_signals::Install();                 // first thing in main
//   run_signals::SetLastWords(&words);      // the trace's "exit by SIGTERM"
//   { run_signals::Deferral hold; save(); } // a save finishes before a signal ends the run
//
// A signal that was ignored when the process started stays ignored (nohup keeps working), and
// Install leaves it alone. Any other of the three ends the process by that same signal, as it
// would have without Velto (default action, raised again), after the last words are said. A
// handler catches it rather than a blocked mask, since libcurl's resolver starts threads of its
// own, to which the kernel may deliver it. While a Deferral lives, the signal is held and takes
// effect when the last Deferral ends.
#pragma once

namespace velto::platform::run_signals {

// What is said just before a signal ends the process. Say runs in a signal handler, on any
// thread: it may call only async-signal-safe functions (write, not malloc or stdio).
class LastWords {
 public:
  virtual void Say(int signal) noexcept = 0;

 protected:
  ~LastWords() = default;
};

// Installs the handler for each of the three signals that is not ignored. Call once, first.
void Install();

// The last words, or none (nullptr). The caller keeps `words` alive until it sets another.
void SetLastWords(LastWords* words);

// "SIGINT", "SIGTERM", "SIGHUP"; "signal" for any other. Safe in a signal handler.
const char* SignalName(int signal);

// Holds the three signals for as long as it lives; one that came meanwhile then ends the
// process, as it would have at once. Scopes nest; only the main thread should open one.
class Deferral {
 public:
  Deferral();
  ~Deferral();
  Deferral(const Deferral&) = delete;
  Deferral& operator=(const Deferral&) = delete;
};

}  // namespace velto::platform::run_signals
