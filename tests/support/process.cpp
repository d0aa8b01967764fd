/*
 * Runs a program in a forked child, gathers what it writes through pipes and reports how it ended.
 * Run prepares the argument and environment arrays before the fork; Exec then sets up the child's
 * descriptors, directory, signals and limits and calls execve. Meanwhile Collect polls both output
 * pipes in one loop, which also watches the deadline and sends the requested signal. A third pipe,
 * status, carries errno back when the child cannot get as far as the program. Run reads it once
 * Collect is done, then reaps the child with wait4.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace velto::test_support {
namespace {

// An end is -1 while it is not open, so Close() may be called on a pipe that never opened or twice
// in a row. There is no destructor: the owner must call Close().
struct Pipe {
  int read = -1;
  int write = -1;
  bool Open() {
    int fds[2];
    // Close-on-exec keeps these descriptors out of the program. The copies dup2 puts on 1 and 2 do
    // not inherit the flag and stay open.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
  void Close() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
    read = write = -1;
  }
};

// Standard output as `where` says, in the child before exec.
bool SetStdOut(StdOut where, int captured) {
  switch (where) {
    case StdOut::kCaptured:
    case StdOut::kReaderStops:
      return dup2(captured, STDOUT_FILENO) >= 0;
    case StdOut::kFull: {
      const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
      return full >= 0 && dup2(full, STDOUT_FILENO) >= 0;
    }
    case StdOut::kReaderGone: {
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) return false;
      // The pipe is made after the fork, so this was its sole reading end and the program starts
      // with a pipe nobody can read.
      close(fds[0]);
      return dup2(fds[1], STDOUT_FILENO) >= 0;
    }
    case StdOut::kClosed:
      return close(STDOUT_FILENO) == 0;
  }
  return false;
}

// SIGPIPE as `state` says, in the child before exec.
bool SetSigpipe(Sigpipe state) {
  struct sigaction action{};
  action.sa_handler = state == Sigpipe::kIgnored ? SIG_IGN : SIG_DFL;
  // Both an ignored signal and the signal mask survive execve, so each is set outright; otherwise
  // kDefault would pass on whatever this process has.
  const int how = state == Sigpipe::kBlocked ? SIG_BLOCK : SIG_UNBLOCK;
  sigset_t pipe_only;
  return sigemptyset(&pipe_only) == 0 && sigaddset(&pipe_only, SIGPIPE) == 0 &&
         sigaction(SIGPIPE, &action, nullptr) == 0 && sigprocmask(how, &pipe_only, nullptr) == 0;
}

// The limits, set in the child before exec.
bool ApplyLimits(const Limits& limits) {
  if (limits.umask) umask(*limits.umask);
  if (!limits.file_size) return true;
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  // Soft and hard limit are equal, so an unprivileged program cannot raise its limit again. The
  // ignored SIGXFSZ set below survives execve.
  const rlimit size{*limits.file_size, *limits.file_size};
  return sigaction(SIGXFSZ, &ignore, nullptr) == 0 && setrlimit(RLIMIT_FSIZE, &size) == 0;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void Exec(const char* binary, char* const* argv, char* const* envp, const char* cwd,
                       int in, const Pipe& out, const Pipe& err, const Pipe& status,
                       const Limits& limits) {
  // A group of its own lets kill(-child) reach the processes the program starts as well, as long
  // as they stay in the group.
  setpgid(0, 0);
  const bool open = in >= 0 && out.write >= 0 && err.write >= 0;
  if (open && dup2(in, STDIN_FILENO) >= 0 && SetStdOut(limits.std_out, out.write) &&
      dup2(err.write, STDERR_FILENO) >= 0 && chdir(cwd) == 0 && SetSigpipe(limits.sigpipe) &&
      ApplyLimits(limits)) {
    execve(binary, argv, envp);
  }
  // A successful execve does not return, so this runs after a failed step. On success the status
  // pipe closes at exec with nothing in it.
  const int error = errno;
  [[maybe_unused]] const ssize_t written = write(status.write, &error, sizeof error);
  // _exit skips the exit handlers and stdio buffers copied from the parent, which exit() would run
  // and flush a second time.
  _exit(127);
}

// True once `text` holds `lines` line feeds; it is then cut after the last of them.
bool CutAfterLines(std::string& text, std::size_t lines) {
  // With "a\nb\nc" and 2 lines, end moves to 2, then to 4, and the text becomes "a\nb\n". With 0
  // lines the text is emptied. On false it stays whole, so the next chunk can complete a line.
  std::size_t end = 0;
  for (std::size_t seen = 0; seen < lines; ++seen) {
    end = text.find('\n', end);
    if (end == std::string::npos) return false;
    ++end;
  }
  text.resize(end);
  return true;
}

// Reads both pipes to their end, or standard output until the reader stops as `limits` say;
// past `deadline` kills the process group once.
void Collect(pid_t child, Pipe& out, Pipe& err, std::chrono::steady_clock::time_point deadline,
             const Limits& limits, RunResult& result) {
  // poll skips entries whose fd is negative, so setting one to -1 retires that stream; the loop
  // ends when both are retired.
  pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
  std::string* sinks[2] = {&result.std_out, &result.std_err};
  bool to_signal = limits.signal != 0 && limits.signal_when;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (to_signal && limits.signal_when()) {
      kill(-child, limits.signal);
      to_signal = false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // After the kill there is no deadline left to keep, so the wait is unbounded until the pipes
    // close. A pending signal caps it at 10 ms: 250 becomes 10, and so does -1.
    int timeout = result.timed_out ? -1 : static_cast<int>(std::max<long>(0, left.count()));
    if (to_signal) timeout = timeout < 0 ? 10 : std::min(timeout, 10);
    const int ready = poll(fds, 2, timeout);
    if (ready < 0 && errno == EINTR) continue;
    // A poll that returns 0 need not mean the deadline: it may be a 10 ms wake-up, or 0.4 ms left
    // that was truncated to 0. Hence the second look at the clock.
    if (ready == 0 && !result.timed_out && std::chrono::steady_clock::now() >= deadline) {
      result.timed_out = true;
      kill(-child, SIGKILL);
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[8192];
      const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(count));
        if (i == 0 && limits.std_out == StdOut::kReaderStops &&
            CutAfterLines(result.std_out, limits.lines_read)) {
          close(out.read);  // the reader stops: the program's next write meets a closed pipe
          // Both copies are cleared: fds[0] stops the polling, and out.read keeps Run's later
          // Close() from closing a reused descriptor number.
          out.read = fds[0].fd = -1;
        }
      } else if (count == 0 || errno != EINTR) {
        // End of stream or a real read error. The descriptor itself stays open until Run closes
        // the pipe.
        fds[i].fd = -1;
      }
    }
  }
}

}  // namespace

std::vector<char*> CStrings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

RunResult Run(const std::string& binary, const std::string& cwd,
              const std::vector<std::string>& env, int timeout_seconds) {
  return Run(binary, {}, cwd, env, timeout_seconds);
}

RunResult Run(const std::string& binary, const std::vector<std::string>& args,
              const std::string& cwd, const std::vector<std::string>& env, int timeout_seconds,
              const Limits& limits) {
  RunResult result;
  std::vector<std::string> argv_texts = {binary};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = env;
  // Built before the fork because allocating in the child is not async-signal-safe: another thread
  // might have held the allocator's lock.
  const std::vector<char*> argv = CStrings(argv_texts);
  const std::vector<char*> envp = CStrings(env_texts);

  Pipe out, err, status;
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (in < 0 || !out.Open() || !err.Open() || !status.Open()) {
    result.failure = std::string("cannot set up pipes: ") + std::strerror(errno);
  }
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::seconds(timeout_seconds);
  // A failed setup takes the same path as a failed fork, so one branch below cleans up for both;
  // it keeps a setup message already there.
  const pid_t child = result.failure.empty() ? fork() : -1;
  if (child == 0) {
    Exec(binary.c_str(), argv.data(), envp.data(), cwd.c_str(), in, out, err, status, limits);
  }
  if (in >= 0) close(in);
  if (child < 0) {
    if (result.failure.empty()) result.failure = std::string("fork: ") + std::strerror(errno);
    out.Close(), err.Close(), status.Close();
    return result;
  }
  // The result is ignored: once the child has passed execve this call fails with EACCES, but by
  // then the child has made its own.
  setpgid(child, child);  // also here, so that a kill cannot come before the child's own call
  // These must go before Collect: while the parent holds a writing end, the pipes never report
  // their end and the reads would wait forever.
  close(out.write), close(err.write), close(status.write);
  out.write = err.write = status.write = -1;
  Collect(child, out, err, deadline, limits, result);

  int exec_error = 0;
  // Zero bytes here mean that execve succeeded; a full int is the errno of the step that failed.
  if (read(status.read, &exec_error, sizeof exec_error) == sizeof exec_error) {
    result.failure = binary + ": " + std::strerror(exec_error);
  }
  int wait_status = 0;
  struct rusage usage{};
  // wait4 gives the usage for this child instead of a total over all children, which matters when
  // several threads run programs.
  while (wait4(child, &wait_status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.wall_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  result.peak_rss_kib = usage.ru_maxrss;
  // After a time-out the status stays -1 even if the program itself had exited and a process it
  // left behind held the pipes. A failed exec gives 127 along with the failure text.
  if (WIFEXITED(wait_status) && !result.timed_out) result.exit_status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  out.Close(), err.Close(), status.Close();
  return result;
}

std::string FindInPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty entry, which a shell would take as the current directory, is skipped:
    // "/usr/bin::/bin" tries two directories.
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + std::string(name);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace velto::test_support
