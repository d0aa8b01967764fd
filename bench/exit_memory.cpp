#include "bench/exit_memory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/process.h"

namespace velto::bench {
namespace {

// Long enough for any run measured here; a run past it is killed and fails.
constexpr auto kTimeLimit = std::chrono::seconds(120);

// The kB figure of `field` ("Pss:") in a /proc text, or none.
std::optional<long> Field(const std::string& text, std::string_view field) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.starts_with(field)) continue;
    char* end = nullptr;
    const long kib = std::strtol(line.c_str() + field.size(), &end, 10);
    if (end != line.c_str() + field.size()) return kib;
  }
  return std::nullopt;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The figures of `pid`, stopped on its way out.
errors::Result<ExitMemory> Read(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  const std::string status = ReadAll(proc + "/status");
  const std::string rollup = ReadAll(proc + "/smaps_rollup");
  const auto peak = Field(status, "VmHWM:");
  const auto clean = Field(rollup, "Private_Clean:");
  const auto dirty = Field(rollup, "Private_Dirty:");
  const auto pss = Field(rollup, "Pss:");
  if (!peak || !clean || !dirty || !pss) {
    return errors::Fail(errors::New("cannot read the memory of " + proc + " at its exit"));
  }
  return ExitMemory{*peak, *clean + *dirty, *pss};
}

// Waits for the next stop or the end of `pid`; false past `deadline`.
bool WaitFor(pid_t pid, int& status, std::chrono::steady_clock::time_point deadline) {
  while (true) {
    const pid_t got = waitpid(pid, &status, WNOHANG | __WALL);
    if (got == pid) return true;
    if (got < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace

errors::Result<ExitMemory> MemoryAtExit(const Launch& launch, const std::string& output) {
  std::vector<std::string> argv_text{launch.program};
  argv_text.insert(argv_text.end(), launch.args.begin(), launch.args.end());
  std::vector<std::string> env_text = launch.env;
  std::vector<char*> argv = test_support::CStrings(argv_text);
  std::vector<char*> envp = test_support::CStrings(env_text);
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return errors::Fail(errors::New(output + ": " + std::strerror(errno)));
  const pid_t pid = fork();
  if (pid == 0) {  // only async-signal-safe calls until the exec
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
        dup2(out, STDERR_FILENO) < 0 || chdir(launch.cwd.c_str()) != 0 ||
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      _exit(127);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out);
  if (pid < 0) return errors::Fail(errors::New(std::string("fork: ") + std::strerror(errno)));

  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  std::optional<errors::Result<ExitMemory>> memory;
  int status = 0;
  bool first_stop = true;
  while (WaitFor(pid, status, deadline)) {
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      const std::string name = launch.program + " (output in " + output + ")";
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return errors::Fail(errors::New(name + " did not exit with status 0"));
      }
      if (!memory) return errors::Fail(errors::New(name + " exited unseen"));
      return *memory;
    }
    int deliver = 0;
    if (first_stop) {  // the stop after the exec: trace its exit from here on
      first_stop = false;
      ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      memory = Read(pid);
    } else if (WIFSTOPPED(status)) {
      deliver = WSTOPSIG(status);  // the program's own signal, passed on
    }
    // PTRACE_CONT takes the signal to deliver in place of its data pointer.
    ptrace(
        PTRACE_CONT, pid, nullptr,
        reinterpret_cast<void*>(static_cast<long>(deliver)));  // NOLINT(performance-no-int-to-ptr)
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, __WALL);
  return errors::Fail(errors::New(launch.program + " did not end within " +
                                  std::to_string(kTimeLimit.count()) + " s"));
}

}  // namespace velto::bench
