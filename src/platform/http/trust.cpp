#include "platform/http/trust.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/http/checked_option.h"
#include "platform/system_reason.h"

namespace velto::platform::http {
namespace {

// "<variable> <path>: <reason>", the reason in lower case as in the other system texts.
errors::Error Named(const char* variable, const std::string& path, int err) {
  return errors::New(std::string(variable) + " " + path + ": " + SystemReason(err));
}

// 0 when `path` is a directory (`want_dir`) or something else that can be read as a file,
// otherwise the reason.
int Unusable(const std::string& path, bool want_dir) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  const bool dir = S_ISDIR(st.st_mode);
  if (want_dir && !dir) return ENOTDIR;
  if (!want_dir && dir) return EISDIR;
  return 0;
}

// A name OpenSSL looks certificates up by: eight hexadecimal digits, ".", a number
// (".r" and a number for revocation lists).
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

bool HoldsCertificates(const std::string& dir) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsHashedName(it->path().filename().string())) return true;
  }
  return false;
}

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

// libcurl's own defaults, read once from a fresh handle's settings.
const TrustPaths& Defaults(CURL* easy) {
  static const TrustPaths defaults = [easy] {
    char* file = nullptr;
    char* dir = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CAINFO, &file);
    curl_easy_getinfo(easy, CURLINFO_CAPATH, &dir);
    return TrustPaths{file != nullptr ? file : "", dir != nullptr ? dir : ""};
  }();
  return defaults;
}

const char* OrNull(const std::string& path) { return path.empty() ? nullptr : path.c_str(); }

}  // namespace

errors::Result<TrustPaths> ChooseTrust(const TrustPaths& defaults, const char* cert_file,
                                       const char* cert_dir) {
  TrustPaths chosen;
  if (IsSet(cert_file)) {
    if (const int err = Unusable(cert_file, false)) {
      return errors::Fail(Named("SSL_CERT_FILE", cert_file, err));
    }
    chosen.file = cert_file;
  } else if (!defaults.file.empty() && Unusable(defaults.file, false) == 0) {
    chosen.file = defaults.file;
  }
  if (IsSet(cert_dir)) {
    if (const int err = Unusable(cert_dir, true)) {
      return errors::Fail(Named("SSL_CERT_DIR", cert_dir, err));
    }
    chosen.dir = cert_dir;
  } else if (!defaults.dir.empty() && Unusable(defaults.dir, true) == 0 &&
             (!chosen.file.empty() || HoldsCertificates(defaults.dir))) {
    chosen.dir = defaults.dir;
  }
  if (chosen.file.empty() && chosen.dir.empty()) chosen.file = defaults.file;
  return chosen;
}

errors::Status SetTrust(CURL* easy, const BaseSettings& base) {
  auto chosen =
      ChooseTrust(Defaults(easy), std::getenv("SSL_CERT_FILE"), std::getenv("SSL_CERT_DIR"));
  if (!chosen) return errors::Fail(chosen.error());
  auto file = SetChecked(easy, base, CURLOPT_CAINFO, "CURLOPT_CAINFO", OrNull(chosen->file));
  if (!file) return file;
  return SetChecked(easy, base, CURLOPT_CAPATH, "CURLOPT_CAPATH", OrNull(chosen->dir));
}

}  // namespace velto::platform::http
