#include "platform/run_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace velto::platform::run_signals {
namespace {

// Writes the signal's name to a descriptor, as the trace's last line does.
class NameTo final : public LastWords {
 public:
  explicit NameTo(int fd) : fd_(fd) {}
  void Say(int signal) noexcept override {
    const char* name = SignalName(signal);
    (void)!::write(fd_, name, std::strlen(name));
  }

 private:
  int fd_;
};

struct Outcome {
  int exit_status = -1;  // -1 when a signal ended it
  int signal = 0;
  std::string written;  // what the child wrote to its pipe
};

// Runs `body` in a child with the handler installed and last words that name the signal on a
// pipe; the child's own notes go to the same pipe.
Outcome InChild(const std::function<void(int fd)>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    body(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  Outcome out;
  char buffer[256];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.written.append(buffer, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) out.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) out.signal = WTERMSIG(status);
  return out;
}

void Note(int fd, const char* text) { (void)!::write(fd, text, std::strlen(text)); }

TEST(RunSignalsTest, EachSignalSaysItsLastWordsAndEndsTheProcessByItself) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const Outcome out = InChild([signal](int fd) {
      static NameTo words(fd);
      Install();
      SetLastWords(&words);
      (void)::raise(signal);
      Note(fd, " survived");
    });
    EXPECT_EQ(out.signal, signal);
    EXPECT_EQ(out.written, SignalName(signal));
  }
}

// The signal comes to another thread, as it may come to libcurl's resolver: a mask on the
// main thread alone would not hold it.
TEST(RunSignalsTest, ADeferralHoldsASignalSentToAnyThreadUntilItEnds) {
  const Outcome out = InChild([](int fd) {
    static NameTo words(fd);
    Install();
    SetLastWords(&words);
    {
      const Deferral outer;
      {
        const Deferral inner;
        std::thread other([] { (void)::tgkill(::getpid(), ::gettid(), SIGTERM); });
        other.join();
        (void)::raise(SIGINT);
        Note(fd, "inner done;");
      }
      Note(fd, "outer done;");
    }
    Note(fd, " survived");
  });
  EXPECT_EQ(out.signal, SIGTERM);
  EXPECT_EQ(out.written, "inner done;outer done;SIGTERM");
}

TEST(RunSignalsTest, ASignalIgnoredAtStartStaysIgnored) {
  const Outcome out = InChild([](int fd) {
    static NameTo words(fd);
    (void)::signal(SIGHUP, SIG_IGN);
    Install();
    SetLastWords(&words);
    (void)::raise(SIGHUP);
    {
      const Deferral hold;
    }
    Note(fd, "survived");
  });
  EXPECT_EQ(out.exit_status, 0);
  EXPECT_EQ(out.written, "survived");
}

TEST(RunSignalsTest, WordsClearedAreNotSaid) {
  const Outcome out = InChild([](int fd) {
    static NameTo words(fd);
    Install();
    SetLastWords(&words);
    SetLastWords(nullptr);
    (void)::raise(SIGTERM);
  });
  EXPECT_EQ(out.signal, SIGTERM);
  EXPECT_EQ(out.written, "");
}

}  // namespace
}  // namespace velto::platform::run_signals
