/*
 * Runs a sandbox binary as a child process for as long as the returned object lives. Start and the
 * child meet through files: output goes to a log, and a non-empty port file in `dir` means ready.
 * The pid kept in the object tells the destructor whether a child is left to end.
 */
#include "bench/sandbox_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

#include "tests/support/process.h"

namespace velto::bench {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(10);

// A file that cannot be opened reads as "", so the wait in Start treats a missing port file like
// an empty one.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

errors::Result<std::unique_ptr<SandboxProcess>> SandboxProcess::Start(
    const std::string& binary, const std::string& http, const std::filesystem::path& dir) {
  const std::string log = dir.string() + ".log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must follow the opening of the log, as the actions run in the order added.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<std::string> args{binary, "--http", http, "--dir", dir.string()};
  std::vector<char*> argv = test_support::CStrings(args);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return errors::Fail(errors::New(binary + ": " + std::strerror(spawned)));
  }
  // From here the object owns the child, so the timeout return below also ends it through the
  // destructor.
  std::unique_ptr<SandboxProcess> sandbox(new SandboxProcess(pid, dir));
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  std::string port;
  while ((port = ReadAll(dir / "port")).empty()) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      // waitpid has already reaped the child; its pid may be reused and must not be signalled.
      sandbox->pid_ = -1;
      return errors::Fail(errors::New(binary + " ended at start:\n" + ReadAll(log)));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return errors::Fail(errors::New(binary + " did not start:\n" + ReadAll(log)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  while (!port.empty() && port.back() == '\n') port.pop_back();
  sandbox->domain_ = "localhost:" + port;
  sandbox->env_file_ = ReadAll(dir / "sandbox.env");
  return sandbox;
}

SandboxProcess::~SandboxProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Blocks until the child has ended, retrying when a signal interrupts the wait, so no zombie
  // stays behind.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace velto::bench
