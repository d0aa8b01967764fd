#include "credentials/env_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <string_view>
#include <system_error>

#include "credentials/env_parser.h"

extern char** environ;

namespace velto::credentials {
namespace {

using errors::Fail;

// The system's text for an error number, in lower case like the rest of the message.
std::string SystemReason(int error_number) {
  std::string reason = std::error_code(error_number, std::generic_category()).message();
  if (!reason.empty()) {
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  }
  return reason;
}

// "open .env: no such file or directory": the operation, the file and the system's reason.
errors::Error FileError(std::string_view operation, const std::string& path, int error_number) {
  return errors::New(std::string(operation) + " " + path + ": " + SystemReason(error_number));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

errors::Result<std::string> ReadWholeFile(const std::string& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return Fail(FileError("open", path, errno));
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n == 0) return text;
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      return Fail(FileError("read", path, errno));
    }
  }
}

// The names in the environment now: each entry's text before its first '='.
std::set<std::string, std::less<>> EnvironmentNames() {
  std::set<std::string, std::less<>> names;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    names.emplace(text.substr(0, text.find('=')));
  }
  return names;
}

bool EnvironmentCanHold(std::string_view name, std::string_view value) {
  return !name.empty() && name.find_first_of(std::string_view("=\0", 2)) == std::string::npos &&
         value.find('\0') == std::string::npos;
}

}  // namespace

errors::Status LoadEnvFile(const std::string& path) {
  const auto text = ReadWholeFile(path);
  if (!text) return Fail(text.error());
  const auto vars = ParseEnv(*text);
  if (!vars) return Fail(vars.error());
  const auto present = EnvironmentNames();
  for (const auto& [name, value] : *vars) {
    if (present.contains(name) || !EnvironmentCanHold(name, value)) continue;
    if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
      return Fail(errors::New("setenv " + name + ": " + SystemReason(errno)));
    }
  }
  return {};
}

}  // namespace velto::credentials
