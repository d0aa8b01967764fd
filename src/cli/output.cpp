#include "cli/output.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ostream>
#include <streambuf>
#include <system_error>

namespace velto::cli::output {
namespace {

// The system's text for `err` as the run's messages show it, in lower case from its start:
// "no space left on device".
std::string Reason(int err) {
  std::string reason = std::generic_category().message(err);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] += 'a' - 'A';
  return reason;
}

// The reason of the first failure to write; the stream itself keeps only that one happened.
int first_failure = 0;
// SIGPIPE is ignored by HoldSigpipe, so a closed pipe shows as EPIPE.
bool sigpipe_held = false;
bool reader_gone = false;

void Remember(int err) {
  if (first_failure == 0) first_failure = err != 0 ? err : EIO;
  if (err == EPIPE && sigpipe_held) reader_gone = true;
}

void Flush() {
  if (!reader_gone && std::fflush(stdout) != 0) Remember(errno);
}

// Unbuffered: every write goes straight to Print, so the stream and Print keep their order.
class PrintBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      const char ch = traits_type::to_char_type(c);
      Print(std::string_view(&ch, 1));
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    Print(std::string_view(s, static_cast<std::size_t>(n)));
    return n;
  }
  int sync() override {
    Flush();
    return 0;  // a failure is remembered for Finish, not reported here
  }
};

}  // namespace

void FillClosedStandardDescriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: this one, since those below it are open by now.
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
    if (fd == STDOUT_FILENO) Remember(EBADF);
  }
}

void HoldSigpipe() {
  struct sigaction current{};
  sigset_t blocked;
  if (::sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
      ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, SIGPIPE) != 0) {
    return;
  }
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigpipe_held = ::sigaction(SIGPIPE, &ignore, nullptr) == 0;
}

bool ReaderGone() { return reader_gone; }

void Print(std::string_view text) {
  if (reader_gone) return;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) Remember(errno);
}

std::ostream& Stream() {
  static PrintBuffer buffer;
  static std::ostream stream(&buffer);
  return stream;
}

std::optional<std::string> Finish() {
  Flush();
  if (std::ferror(stdout) != 0) Remember(EIO);
  if (first_failure == 0) return std::nullopt;
  return "write error: " + Reason(first_failure);
}

}  // namespace velto::cli::output
