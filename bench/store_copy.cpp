/*
 * Puts one more CA into the certificate folder libcurl reads by default, without touching the real
 * files. EnterPrivateMounts has to succeed first, since the bind mount made by StoreWithCA::Mount
 * would otherwise show outside this process. Mount then copies the folder, adds the CA to the copy
 * and binds it over the original, and the object returned undoes the mount.
 */
#include "bench/store_copy.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/ca_files.h"

namespace velto::bench {
namespace {

namespace fs = std::filesystem;

errors::Error SystemFailure(const std::string& what) {
  return errors::New(what + ": " + std::strerror(errno));
}

}  // namespace

std::optional<std::string> EnterPrivateMounts() {
  if (::geteuid() != 0) return "a copy of the system's store needs root (a private mount)";
  if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
  // A new namespace keeps the propagation of the mounts it copies, so shared ones would still pass
  // a later bind mount back to the system.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("mount --make-rprivate /: ") + std::strerror(errno);
  }
  return std::nullopt;
}

errors::Result<StoreWithCA> StoreWithCA::Mount(const std::string& ca_file,
                                               const test_support::TempDir& work) {
  const auto [bundle, folder] = test_support::CurlDefaultCaStore();
  // A single mount over the folder has to cover the bundle too.
  if (folder.empty() || fs::path(bundle).parent_path() != fs::path(folder)) {
    return errors::Fail(
        errors::New("libcurl's bundle (" + bundle + ") is not in its folder (" + folder + ")"));
  }
  const std::string name = test_support::HashedCertName(ca_file);
  if (name.empty()) return errors::Fail(errors::New("cannot read " + ca_file));
  const fs::path copy = work.path() / "system-store";
  std::error_code ec;
  fs::remove_all(copy, ec);
  fs::copy(folder, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) return errors::Fail(errors::New("copy " + folder + ": " + ec.message()));
  std::ifstream ca(ca_file);
  std::ostringstream pem;
  pem << ca.rdbuf();
  // Both streams are temporaries, closed at the end of their statements, so the files are complete
  // before the mount.
  std::ofstream(copy / fs::path(bundle).filename(), std::ios::app) << pem.str();
  std::ofstream(copy / name) << pem.str();
  if (::mount(copy.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return errors::Fail(SystemFailure("mount --bind over " + folder));
  }
  return StoreWithCA(folder);
}

// A moved-from string may keep its text; clearing it leaves one object to unmount.
StoreWithCA::StoreWithCA(StoreWithCA&& other) noexcept : folder_(std::move(other.folder_)) {
  other.folder_.clear();
}

StoreWithCA::~StoreWithCA() {
  if (!folder_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace velto::bench
