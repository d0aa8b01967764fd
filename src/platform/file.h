// Whole-file reading and the safe replacement of a file.
//
// Error texts name the operation, the file and the system's reason, in lower case:
// "open garmin_session.json: no such file or directory".
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include "errors/error.h"

namespace velto::platform::file {

// Owns a descriptor and closes it on every path.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Writes the whole of `content` to `fd`, again after an interruption; fails as
// "write <path>: <reason>".
[[nodiscard]] errors::Status WriteAll(int fd, std::string_view content, const std::string& path);
// The whole content of `path`.
[[nodiscard]] errors::Result<std::string> ReadFile(const std::string& path);

// Replaces `path` with `content` atomically and durably: the text goes to a temporary file in
// the same folder, synced and renamed over the target, and the folder is synced after the
// rename ("sync <folder>: <reason>" when that fails, the folder as the path names it, "." for a
// bare name), so a failure never leaves a partial file and a crash after success loses
// nothing. A new file gets `mode` (narrowed by the umask); an existing one keeps its permission
// bits, with read and write for its owner added (0000 becomes 0600, 0640 stays 0640). A
// symbolic link stays a link: the file at the end of its chain of links is replaced, or created
// when the link dangles, in that file's folder (relative links count from their own folder). A
// missing folder or a loop of links fails and changes nothing.
[[nodiscard]] errors::Status ReplaceFile(const std::string& path, std::string_view content,
                                         mode_t mode);

// A new, empty file put in place of `path` for writing, and its descriptor: made in the folder
// of the end of its chain of links (as ReplaceFile does) with `mode` narrowed by the umask (an
// old file's bits are not kept), then renamed over it. Failures read "open <path>: <reason>".
[[nodiscard]] errors::Result<int> CreateInPlace(const std::string& path, mode_t mode);

// "<op> <path>: <reason>" for the current errno value `err`.
errors::Error SystemError(std::string_view op, const std::string& path, int err);

}  // namespace velto::platform::file
