#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/system_reason.h"

namespace velto::platform::file {
namespace {

// As many links in a row as the system itself follows.
constexpr int kMaxLinks = 40;

// Where a save of `path` lands: `path` itself, or, when it is a symbolic link, the end of its
// chain of links, each relative target read against the folder of the link that holds it. The
// end need not exist (a dangling link); a chain longer than the system follows (a loop) fails.
[[nodiscard]] errors::Result<std::string> Target(const std::string& path) {
  std::filesystem::path at = path;
  for (int hops = 0;; ++hops) {
    struct stat st{};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at.string();
    if (hops == kMaxLinks) return errors::Fail(SystemError("open", path, ELOOP));
    std::error_code ec;
    const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
    if (ec) return errors::Fail(SystemError("readlink", path, ec.value()));
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
}

// The process's file-creation mask, read without changing it (umask() would, for a moment,
// for every thread).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:"))
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The folder that holds `path`, as the path names it: "." for a bare name.
std::string FolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

// Makes a rename in `folder` durable: without it a crash soon after could bring the old file
// back, or none.
[[nodiscard]] errors::Status SyncFolder(const std::string& folder) {
  const Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0) {
    return errors::Fail(SystemError("sync", folder, errno));
  }
  return {};
}

}  // namespace

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

errors::Status WriteAll(int fd, std::string_view content, const std::string& path) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errors::Fail(SystemError("write", path, errno));
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

errors::Error SystemError(std::string_view op, const std::string& path, int err) {
  return errors::New(std::string(op) + " " + path + ": " + SystemReason(err));
}

errors::Result<std::string> ReadFile(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return errors::Fail(SystemError("open", path, errno));
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) return content;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errors::Fail(SystemError("read", path, errno));
    }
    content.append(buffer, static_cast<size_t>(n));
  }
}

errors::Status ReplaceFile(const std::string& path, std::string_view content, mode_t mode) {
  const auto resolved = Target(path);
  if (!resolved) return errors::Fail(resolved.error());
  const std::string& target = *resolved;
  struct stat existing{};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    return errors::Fail(SystemError("open", path, EISDIR));
  }
  std::string temp = target + ".tmp-XXXXXX";
  Fd fd(::mkstemp(temp.data()));
  if (fd.get() < 0) return errors::Fail(SystemError("open", path, errno));

  auto fail = [&](errors::Error e) -> errors::Status {
    ::unlink(temp.c_str());
    return errors::Fail(std::move(e));
  };
  // An existing file keeps its bits, but its owner may always read and write it: a file its
  // owner cannot read would be lost to every later run.
  const mode_t bits =
      exists ? (existing.st_mode & 07777) | S_IRUSR | S_IWUSR : mode & ~CurrentUmask();
  if (::fchmod(fd.get(), bits) != 0) return fail(SystemError("chmod", path, errno));
  if (auto st = WriteAll(fd.get(), content, path); !st) return fail(st.error());
  if (::fsync(fd.get()) != 0) return fail(SystemError("sync", path, errno));
  if (::close(fd.release()) != 0) return fail(SystemError("close", path, errno));
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(SystemError("rename", path, errno));
  return SyncFolder(FolderOf(target));
}

errors::Result<int> CreateInPlace(const std::string& path, mode_t mode) {
  const auto resolved = Target(path);
  if (!resolved) return errors::Fail(resolved.error());
  const std::string& target = *resolved;
  struct stat existing{};
  if (::stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
    return errors::Fail(SystemError("open", path, EISDIR));
  }
  std::string temp = target + ".tmp-XXXXXX";
  Fd fd(::mkstemp(temp.data()));
  if (fd.get() < 0) return errors::Fail(SystemError("open", path, errno));
  if (::fchmod(fd.get(), mode & ~CurrentUmask()) != 0 ||
      ::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return errors::Fail(SystemError("open", path, err));
  }
  return fd.release();
}

}  // namespace velto::platform::file
