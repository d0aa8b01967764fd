#include "platform/file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fstream>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/run_signals.h"
#include "platform/system_reason.h"

namespace velto::platform::file {
namespace {

// Closes a descriptor on every path.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// As many links in a row as the system itself follows.
constexpr int kMaxLinks = 40;

// Where a write to a path lands: the folder that holds the file, as an open handle, the file's
// name in it, and what is there now.
struct Landing {
  Fd folder;
  std::string name;
  std::string folder_text;              // the folder as the path and its links name it
  std::optional<struct stat> existing;  // none: no file of that name
};

errors::Error NotRegular(const std::string& path) {
  return errors::New(path + ": not a regular file");
}

// The kernel's protected-symlinks rule, held whatever the system's setting: in a sticky folder
// that anyone may write to, a link is followed only when the user or the folder's owner owns it,
// so another user cannot point a file of ours at one of theirs (or at one of root's).
bool MayFollow(const struct stat& folder, const struct stat& link) {
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  return (folder.st_mode & kShared) != kShared || link.st_uid == ::geteuid() ||
         link.st_uid == folder.st_uid;
}

// The names of `path` in order; a trailing slash asks for a folder, as "." after it does.
void PushNames(std::string_view path, std::deque<std::string>& names) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) parts.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  if (path.ends_with('/')) parts.emplace_back(".");
  names.insert(names.begin(), parts.begin(), parts.end());
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// Walks `path` one name at a time from one open folder to the next, as the kernel would, but
// following each link only as MayFollow allows, and stops at the last name. A link that ends
// the path and reaches something other than a regular file is refused before it is read, which
// also covers the system's own links to descriptors (/dev/stderr on a pipe).
[[nodiscard]] errors::Result<Landing> Resolve(const std::string& path) {
  if (path.empty()) return errors::Fail(SystemError("open", path, ENOENT));
  const bool absolute = path.starts_with('/');
  Fd folder(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return errors::Fail(SystemError("open", path, errno));
  std::string text = absolute ? "/" : "";
  std::deque<std::string> names;
  PushNames(path, names);
  for (int links = 0; !names.empty();) {
    const std::string name = std::move(names.front());
    names.pop_front();
    const bool last = names.empty();
    struct stat st{};
    if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && last) return Landing{std::move(folder), name, text, std::nullopt};
      return errors::Fail(SystemError("open", path, errno));
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return errors::Fail(SystemError("open", path, ELOOP));
      struct stat holder{};
      if (::fstat(folder.get(), &holder) != 0)
        return errors::Fail(SystemError("open", path, errno));
      if (!MayFollow(holder, st)) {
        return errors::Fail(errors::New(path + ": a link another user owns in a shared folder"));
      }
      struct stat end{};
      if (last && ::fstatat(folder.get(), name.c_str(), &end, 0) == 0 && !S_ISREG(end.st_mode)) {
        return errors::Fail(NotRegular(path));
      }
      std::string target(PATH_MAX, '\0');
      const ssize_t n = ::readlinkat(folder.get(), name.c_str(), target.data(), target.size());
      if (n < 0) return errors::Fail(SystemError("readlink", path, errno));
      target.resize(static_cast<std::size_t>(n));
      if (target.empty()) return errors::Fail(SystemError("open", path, ENOENT));
      if (target.starts_with('/')) {
        folder = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0) return errors::Fail(SystemError("open", path, errno));
        text.assign(1, '/');  // assign(1, ...): GCC 12 at -O3 misreads a copy of "/" here
      }
      PushNames(target, names);
      continue;
    }
    if (last) return Landing{std::move(folder), name, text, st};
    if (!S_ISDIR(st.st_mode)) return errors::Fail(SystemError("open", path, ENOTDIR));
    Fd next(::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) return errors::Fail(SystemError("open", path, errno));
    folder = std::move(next);
    text = Join(text, name);
  }
  // Only a path of slashes alone ends here: the root folder.
  return errors::Fail(NotRegular(path));
}

// A write begun: where it lands, and the new file beside the target, named after it
// ("<name>.tmp-XXXXXX") and open for writing, until it is renamed over the target or removed.
struct PendingWrite {
  Landing landing;
  Fd fd;
  std::string temp;

  bool RenameInPlace() const {
    const int folder = landing.folder.get();
    return ::renameat(folder, temp.c_str(), folder, landing.name.c_str()) == 0;
  }
  void Remove() const { ::unlinkat(landing.folder.get(), temp.c_str(), 0); }
};

// Resolves `path` for a write, where only a regular file or none may be replaced, and makes
// the new file.
[[nodiscard]] errors::Result<PendingWrite> BeginWrite(const std::string& path) {
  auto landing = Resolve(path);
  if (!landing) return errors::Fail(landing.error());
  if (landing->existing && !S_ISREG(landing->existing->st_mode)) {
    return errors::Fail(NotRegular(path));
  }
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != sizeof random) {
      return errors::Fail(SystemError("open", path, errno));
    }
    std::string temp = landing->name + ".tmp-";
    for (const unsigned char r : random) temp += kLetters[r % (sizeof kLetters - 1)];
    Fd fd(::openat(landing->folder.get(), temp.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() >= 0) return PendingWrite{std::move(*landing), std::move(fd), std::move(temp)};
    if (errno != EEXIST) return errors::Fail(SystemError("open", path, errno));
  }
  return errors::Fail(SystemError("open", path, EEXIST));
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

[[nodiscard]] errors::Status WriteAll(int fd, std::string_view content, const std::string& path) {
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

// Makes a rename in the landing's folder durable: without it a crash soon after could bring the
// old file back, or none.
[[nodiscard]] errors::Status SyncFolder(const Landing& landing) {
  const Fd fd(::openat(landing.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0) {
    const std::string& text = landing.folder_text;
    return errors::Fail(SystemError("sync", text.empty() ? "." : text, errno));
  }
  return {};
}

}  // namespace

errors::Error SystemError(std::string_view op, const std::string& path, int err) {
  return errors::New(std::string(op) + " " + path + ": " + SystemReason(err));
}

errors::Result<std::string> ReadFile(const std::string& path) {
  // Opened without waiting, so that a FIFO with no writer reads as empty instead of holding
  // the run; reads wait again after that.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return errors::Fail(SystemError("open", path, errno));
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return errors::Fail(SystemError("open", path, errno));
  }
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
  // A signal that ends the run waits for the rename, so no temporary file is left behind.
  const run_signals::Deferral hold;
  auto write = BeginWrite(path);
  if (!write) return errors::Fail(write.error());
  auto fail = [&write](errors::Error e) -> errors::Status {
    write->Remove();
    return errors::Fail(std::move(e));
  };
  // An existing file keeps its bits, but its owner may always read and write it: a file its
  // owner cannot read would be lost to every later run.
  const auto& existing = write->landing.existing;
  const mode_t bits =
      existing ? (existing->st_mode & 07777) | S_IRUSR | S_IWUSR : mode & ~CurrentUmask();
  Fd& fd = write->fd;
  if (::fchmod(fd.get(), bits) != 0) return fail(SystemError("chmod", path, errno));
  if (auto st = WriteAll(fd.get(), content, path); !st) return fail(st.error());
  if (::fsync(fd.get()) != 0) return fail(SystemError("sync", path, errno));
  if (::close(fd.release()) != 0) return fail(SystemError("close", path, errno));
  if (!write->RenameInPlace()) return fail(SystemError("rename", path, errno));
  return SyncFolder(write->landing);
}

errors::Result<int> CreateInPlace(const std::string& path, mode_t mode) {
  const run_signals::Deferral hold;
  auto write = BeginWrite(path);
  if (!write) return errors::Fail(write.error());
  if (::fchmod(write->fd.get(), mode & ~CurrentUmask()) != 0 || !write->RenameInPlace()) {
    const int err = errno;
    write->Remove();
    return errors::Fail(SystemError("open", path, err));
  }
  return write->fd.release();
}

}  // namespace velto::platform::file
