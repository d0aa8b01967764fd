#include "platform/http/trust.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <filesystem>

#include "platform/system_reason.h"

namespace velto::platform::http {
namespace {

// "<variable> <path>: <reason>", the reason in lower case as in the other system texts.
errors::Error Named(const char* variable, const std::string& path, int err) {
  return errors::New(std::string(variable) + " " + path + ": " + SystemReason(err));
}

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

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
  if (name.size() < 10 || name[8] != '.') return false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (std::isxdigit(static_cast<unsigned char>(name[i])) == 0) return false;
  }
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
  if (IsSet(cert_dir)) {
    if (const int err = files.Unusable(cert_dir, true)) {
      return errors::Fail(Named("SSL_CERT_DIR", cert_dir, err));
    }
    choice.folders.push_back(cert_dir);
  }
  if (IsSet(cert_file) && IsSet(cert_dir)) return choice;
  if (IsSet(cert_file)) {
    if (!system.dir.empty() && files.Unusable(system.dir, true) == 0) {
      choice.folders.push_back(system.dir);
    }
    return choice;
  }
  if (!AddSystemCAs(system, files, choice) && choice.folders.empty()) {
    choice.bundle = system.file;  // nothing at all: reading it names what is missing
  }
  return choice;
}

}  // namespace velto::platform::http
