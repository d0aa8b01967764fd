/*
 * Starts a child with posix_spawn, waits for it and turns its end into an Outcome. RunTimed does
 * the work: CStrings builds the argument and environment arrays, FileActions sets up the child's
 * streams and directory, and a steady clock brackets spawn and wait. PeakRssKiB wraps the same
 * launch in a time command, runs it through RunTimed and parses the figure from the report file.
 * FindInPath stands apart and searches PATH.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace velto::bench {
namespace {

// The pointers lead into `texts`, which must outlive them and stay unchanged while they are in
// use. The closing null is the end marker that posix_spawn expects of both arrays.
std::vector<char*> CStrings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The file actions of a launch, released on every path.
class FileActions {
 public:
  explicit FileActions(const Launch& launch) {
    posix_spawn_file_actions_init(&actions_);
    // The child performs these in the order added. Standard error is duplicated after standard
    // output is opened, so both share one file and offset. The directory changes last, so a
    // relative output path is resolved from the caller's directory. The chain stops at the first
    // step that cannot be added.
    ok_ =
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, launch.output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600) == 0 &&
        posix_spawn_file_actions_adddup2(&actions_, STDOUT_FILENO, STDERR_FILENO) == 0 &&
        posix_spawn_file_actions_addchdir_np(&actions_, launch.cwd.c_str()) == 0;
  }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  // A copy would destroy the same actions twice.
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  bool ok() const { return ok_; }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_ = false;
};

// The last line of a file, without its line feed.
std::string LastLine(const std::string& file) {
  std::ifstream in(file);
  std::string line, last;
  while (std::getline(in, line)) {
    // Empty lines are passed over, and a file that cannot be opened gives an empty string.
    if (!line.empty()) last = line;
  }
  return last;
}

}  // namespace

errors::Result<Outcome> RunTimed(const Launch& launch) {
  std::vector<std::string> argv_texts = {launch.program};
  argv_texts.insert(argv_texts.end(), launch.args.begin(), launch.args.end());
  std::vector<std::string> env_texts = launch.env;
  const std::vector<char*> argv = CStrings(argv_texts);
  const std::vector<char*> envp = CStrings(env_texts);
  const FileActions actions(launch);
  if (!actions.ok()) return errors::Fail(errors::New("cannot prepare " + launch.program));

  const auto start = std::chrono::steady_clock::now();
  pid_t child = -1;
  const int spawned =
      posix_spawn(&child, launch.program.c_str(), actions.get(), nullptr, argv.data(), envp.data());
  // posix_spawn returns the error number itself instead of setting errno.
  if (spawned != 0) {
    return errors::Fail(errors::New(launch.program + ": " + std::strerror(spawned)));
  }
  int status = 0;
  // A signal handled in this process can interrupt the wait; the child is still running then, so
  // the wait is repeated.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR)
      return errors::Fail(errors::New("waitpid: " + std::string(strerror(errno))));
  }
  const auto end = std::chrono::steady_clock::now();
  Outcome outcome;
  outcome.wall_ms = std::chrono::duration<double, std::milli>(end - start).count();
  // A child ended by a signal keeps the default of -1.
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  return outcome;
}

errors::Result<long> PeakRssKiB(const Launch& launch, const std::string& time_program,
                                const std::string& report_file) {
  Launch timed = launch;
  timed.program = time_program;
  // The time program stops reading options at the program name, so the arguments appended next
  // reach the program untouched. It opens report_file from launch.cwd, while LastLine opens it
  // from this process's directory, so a relative path works only if the two agree.
  timed.args = {"-f", "%M", "-o", report_file, launch.program};
  timed.args.insert(timed.args.end(), launch.args.begin(), launch.args.end());
  auto outcome = RunTimed(timed);
  if (!outcome) return errors::Fail(outcome.error());
  if (outcome->exit_status != 0) {
    return errors::Fail(errors::New(launch.program + " exited with status " +
                                    std::to_string(outcome->exit_status) + " (see " +
                                    launch.output + ")"));
  }
  const std::string line = LastLine(report_file);
  char* end = nullptr;
  const long kib = std::strtol(line.c_str(), &end, 10);
  // The whole line must be one positive number: "5324" passes, "5324x" and "0" do not.
  if (line.empty() || *end != '\0' || kib <= 0) {
    return errors::Fail(errors::New(time_program + " reported \"" + line + "\""));
  }
  return kib;
}

std::string FindInPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty entry, as in "/bin::/usr/bin", is skipped and not taken as the current directory.
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + std::string(name);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace velto::bench
