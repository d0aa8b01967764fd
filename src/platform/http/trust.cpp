/*
 * Chooses which CA bundle and folders an exchange trusts, from the user's two settings and the
 * system's store. A user path that cannot be used ends the choice with an error naming its
 * variable, whereas an unusable system path is just passed over. File checks go through the
 * TrustFiles passed in, so the choice itself never touches the disk directly.
 */
#include "platform/http/trust.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/system_reason.h"

namespace velto::platform::http {
namespace {

// "<variable> <path>: <reason>", the reason in lower case as in the other system texts.
errors::Error Named(const char* variable, const std::string& path, int err) {
  return errors::New(std::string(variable) + " " + path + ": " + SystemReason(err));
}

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

// The folders of a colon-separated list, as OpenSSL reads SSL_CERT_DIR: empty entries skipped.
std::vector<std::string> Folders(const char* list) {
  std::vector<std::string> folders;
  const std::string_view text = list != nullptr ? list : "";
  std::size_t at = 0;
  while (at <= text.size()) {
    // Without a further colon the entry runs to the end of the text. ":/a::/b" gives "/a" and
    // "/b": the empty entries at 0 and 4 have end equal to at.
    const std::size_t end = std::min(text.find(':', at), text.size());
    if (end > at) folders.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return folders;
}

class RealFiles final : public TrustFiles {
 public:
  int Unusable(const std::string& path, bool want_dir) const override {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return errno;
    const bool dir = S_ISDIR(st.st_mode);
    if (want_dir && !dir) return ENOTDIR;
    if (!want_dir && dir) return EISDIR;
    return 0;
  }
  bool HasHashedNames(const std::string& dir) const override {
    std::error_code ec;
    // An error while opening or reading the folder ends the loop, so it counts as having no hashed
    // names.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (IsHashedName(it->path().filename().string())) return true;
    }
    return false;
  }
};

// The system's CAs into `choice`: its folder when hashed, else its bundle when there; false
// when neither is.
bool AddSystemCAs(const SystemStore& system, const TrustFiles& files, TrustChoice& choice) {
  if (!system.dir.empty() && files.Unusable(system.dir, true) == 0 &&
      files.HasHashedNames(system.dir)) {
    choice.folders.push_back(system.dir);
    return true;
  }
  if (!system.file.empty() && files.Unusable(system.file, false) == 0) {
    choice.bundle = system.file;
    return true;
  }
  return false;
}

}  // namespace

const TrustFiles& RealTrustFiles() {
  static const RealFiles files;
  return files;
}

bool IsHashedName(const std::string& name) {
  // Eight hex digits, a dot and at least one digit make 10 characters, so name[9] exists below.
  if (name.size() < 10 || name[8] != '.') return false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (std::isxdigit(static_cast<unsigned char>(name[i])) == 0) return false;
  }
  // An 'r' may precede the digits: "1a2b3c4d.0" and "1a2b3c4d.r0" pass, "1a2b3c4d.r" fails because
  // no digit follows.
  std::size_t digits = name[9] == 'r' ? 10 : 9;
  if (digits == name.size()) return false;
  for (; digits < name.size(); ++digits) {
    if (std::isdigit(static_cast<unsigned char>(name[digits])) == 0) return false;
  }
  return true;
}

errors::Result<TrustChoice> ChooseTrust(const SystemStore& system, const char* cert_file,
                                        const char* cert_dir, const TrustFiles& files) {
  TrustChoice choice;
  if (IsSet(cert_file)) {
    if (const int err = files.Unusable(cert_file, false)) {
      return errors::Fail(Named("SSL_CERT_FILE", cert_file, err));
    }
    choice.bundle = cert_file;
    choice.bundle_is_users = true;
  }
  for (std::string& folder : Folders(cert_dir)) {
    if (const int err = files.Unusable(folder, true)) {
      return errors::Fail(Named("SSL_CERT_DIR", folder, err));
    }
    choice.folders.push_back(std::move(folder));
  }
  // With both a user's file and folders, the system's store is left out.
  if (IsSet(cert_file) && !choice.folders.empty()) return choice;
  if (IsSet(cert_file)) {
    if (!system.dir.empty() && files.Unusable(system.dir, true) == 0) {
      choice.folders.push_back(system.dir);
    }
    return choice;
  }
  // The call must come first, as it also fills `choice`: the system's CAs join the user's folders,
  // and only when both are lacking is the fallback taken.
  if (!AddSystemCAs(system, files, choice) && choice.folders.empty()) {
    choice.bundle = system.file;  // nothing at all: reading it names what is missing
  }
  return choice;
}

}  // namespace velto::platform::http
