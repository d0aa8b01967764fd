// The trust rules over the pure choosing function, the file system replaced by a table of what
// exists: which bundle is read whole, which folders are looked in, and the errors that name a
// missing file or folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "platform/http/trust.h"
#include "tests/support/status_matchers.h"

namespace velto::platform::http {
namespace {

using test_support::ErrorTextIs;
using test_support::IsOk;

constexpr const char* kSystemFile = "/sys/certs/bundle.crt";
constexpr const char* kSystemDir = "/sys/certs";
constexpr const char* kUserFile = "certs/ca.pem";
constexpr const char* kUserDir = "certs/cas";
constexpr const char* kOtherUserDir = "more/cas";

enum class Kind { kFile, kDir, kHashedDir };

// A file system of the paths it is given; every other path is missing.
class FakeFiles final : public TrustFiles {
 public:
  explicit FakeFiles(std::map<std::string, Kind> paths) : paths_(std::move(paths)) {}
  int Unusable(const std::string& path, bool want_dir) const override {
    const auto found = paths_.find(path);
    if (found == paths_.end()) return ENOENT;
    const bool dir = found->second != Kind::kFile;
    if (want_dir && !dir) return ENOTDIR;
    if (!want_dir && dir) return EISDIR;
    return 0;
  }
  bool HasHashedNames(const std::string& dir) const override {
    const auto found = paths_.find(dir);
    return found != paths_.end() && found->second == Kind::kHashedDir;
  }

 private:
  std::map<std::string, Kind> paths_;
};

const SystemStore kSystem{kSystemFile, kSystemDir};
const std::map<std::string, Kind> kHashedSystem = {{kSystemFile, Kind::kFile},
                                                   {kSystemDir, Kind::kHashedDir}};
const std::map<std::string, Kind> kUnhashedSystem = {{kSystemFile, Kind::kFile},
                                                     {kSystemDir, Kind::kDir}};

std::map<std::string, Kind> With(std::map<std::string, Kind> paths) {
  paths.emplace(kUserFile, Kind::kFile);
  paths.emplace(kUserDir, Kind::kDir);
  paths.emplace(kOtherUserDir, Kind::kDir);
  return paths;
}

TEST(ChooseTrustTest, EachRowOfTheTable) {
  const struct {
    const char* name;
    std::map<std::string, Kind> paths;
    const char* cert_file;
    const char* cert_dir;
    TrustChoice want;
  } cases[] = {
      {"neither: the hashed system folder alone, its bundle not read",
       kHashedSystem,
       nullptr,
       nullptr,
       {"", false, {kSystemDir}}},
      {"neither: the bundle where the folder has no hashed names",
       kUnhashedSystem,
       nullptr,
       nullptr,
       {kSystemFile, false, {}}},
      {"neither: the bundle where there is no folder",
       {{kSystemFile, Kind::kFile}},
       nullptr,
       nullptr,
       {kSystemFile, false, {}}},
      {"neither, and empty counts as unset", kHashedSystem, "", "", {"", false, {kSystemDir}}},
      {"neither, no store at all: the missing bundle, so reading it names it",
       {},
       nullptr,
       nullptr,
       {kSystemFile, false, {}}},
      {"SSL_CERT_FILE: that file and the system folder by lookup",
       With(kHashedSystem),
       kUserFile,
       nullptr,
       {kUserFile, true, {kSystemDir}}},
      {"SSL_CERT_FILE: the system folder even when not hashed, never its bundle",
       With(kUnhashedSystem),
       kUserFile,
       nullptr,
       {kUserFile, true, {kSystemDir}}},
      {"SSL_CERT_FILE, no system store: that file alone",
       With({}),
       kUserFile,
       nullptr,
       {kUserFile, true, {}}},
      {"SSL_CERT_DIR: that folder and the hashed system folder",
       With(kHashedSystem),
       nullptr,
       kUserDir,
       {"", false, {kUserDir, kSystemDir}}},
      {"SSL_CERT_DIR: that folder and the system bundle where its folder is not hashed",
       With(kUnhashedSystem),
       nullptr,
       kUserDir,
       {kSystemFile, false, {kUserDir}}},
      {"SSL_CERT_DIR, no system store: that folder alone, no error",
       With({}),
       nullptr,
       kUserDir,
       {"", false, {kUserDir}}},
      {"both: that file and that folder, nothing of the system's",
       With(kHashedSystem),
       kUserFile,
       kUserDir,
       {kUserFile, true, {kUserDir}}},
      {"SSL_CERT_DIR a list: each folder in its order, empty entries skipped, then the system's",
       With(kHashedSystem),
       nullptr,
       ":certs/cas::more/cas:",
       {"", false, {kUserDir, kOtherUserDir, kSystemDir}}},
      {"both, SSL_CERT_DIR a list: that file and those folders",
       With(kHashedSystem),
       kUserFile,
       "certs/cas:more/cas",
       {kUserFile, true, {kUserDir, kOtherUserDir}}},
      {"SSL_CERT_DIR of colons alone counts as unset",
       With(kHashedSystem),
       kUserFile,
       "::",
       {kUserFile, true, {kSystemDir}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FakeFiles files(c.paths);
    auto choice = ChooseTrust(kSystem, c.cert_file, c.cert_dir, files);
    ASSERT_THAT(choice, IsOk());
    EXPECT_EQ(choice->bundle, c.want.bundle);
    EXPECT_EQ(choice->bundle_is_users, c.want.bundle_is_users);
    EXPECT_EQ(choice->folders, c.want.folders);
  }
}

TEST(ChooseTrustTest, AFileOrFolderTheUserNamedMustBeThere) {
  const struct {
    const char* cert_file;
    const char* cert_dir;
    std::string error;
  } cases[] = {
      {"/nowhere.pem", nullptr, "SSL_CERT_FILE /nowhere.pem: no such file or directory"},
      {kUserDir, nullptr, std::string("SSL_CERT_FILE ") + kUserDir + ": is a directory"},
      {nullptr, "/nowhere", "SSL_CERT_DIR /nowhere: no such file or directory"},
      {nullptr, kUserFile, std::string("SSL_CERT_DIR ") + kUserFile + ": not a directory"},
      {kUserFile, "/nowhere", "SSL_CERT_DIR /nowhere: no such file or directory"},
      {nullptr, "certs/cas:/nowhere:more/cas", "SSL_CERT_DIR /nowhere: no such file or directory"},
      {nullptr, "certs/cas:certs/ca.pem", "SSL_CERT_DIR certs/ca.pem: not a directory"},
  };
  // The system's store holds everything: no fallback stands in for what the user named.
  const FakeFiles files(With(kHashedSystem));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_THAT(ChooseTrust(kSystem, c.cert_file, c.cert_dir, files), ErrorTextIs(c.error));
  }
}

TEST(ChooseTrustTest, HashedNamesAreThoseOpenSslLooksUp) {
  for (const char* name : {"002c0b4f.0", "ABCDEF01.12", "0123abcd.r0"}) {
    EXPECT_TRUE(IsHashedName(name)) << name;
  }
  for (const char* name : {"ca-certificates.crt", "002c0b4f.", "002c0b4f.pem", "002c0b4g.0",
                           "02c0b4f.0", "002c0b4f.r", "002c0b4f_0"}) {
    EXPECT_FALSE(IsHashedName(name)) << name;
  }
}

}  // namespace
}  // namespace velto::platform::http
