// Which certificates TLS trusts, chosen from SSL_CERT_FILE, SSL_CERT_DIR and the system's store,
// for the server and an https proxy alike.
//
//   | SSL_CERT_FILE | SSL_CERT_DIR | trusted                                             |
//   | unset         | unset        | the system's CAs (below)                            |
//   | set           | unset        | that file, and the system's folder by lookup        |
//   | unset         | set          | that folder by lookup, and the system's CAs         |
//   | set           | set          | that file and that folder                           |
//
// The system's CAs are its hashed folder by lookup, or its bundle file where that folder holds
// no hashed certificate name: looking up the few certificates a handshake needs is far cheaper
// than parsing a whole bundle, and on Debian both hold the same CAs. SSL_CERT_DIR is a list of
// folders separated by colons, as OpenSSL reads it (empty entries skipped; none left: unset). A
// file or folder the user named must exist; one that does not is an error naming it. With no store
// left at all, the system's bundle is still chosen, so that reading it names what is missing. The
// choice is pure: the file system is reached through TrustFiles only.
#pragma once

#include <string>
#include <vector>

#include "errors/error.h"

namespace velto::platform::http {

// The system's store: libcurl's default bundle file and folder; empty: none.
struct SystemStore {
  std::string file;
  std::string dir;
};

// What the choice asks of the file system.
class TrustFiles {
 public:
  virtual ~TrustFiles() = default;
  // 0 when `path` is a folder (`want_dir`) or something else that can be read as a file,
  // otherwise the errno value that says why not.
  virtual int Unusable(const std::string& path, bool want_dir) const = 0;
  // Whether the folder holds a name OpenSSL looks certificates up by ("<8 hex digits>.<n>").
  virtual bool HasHashedNames(const std::string& dir) const = 0;
};

// The real file system.
const TrustFiles& RealTrustFiles();

// The certificates to trust: one bundle file to read whole (empty: none) and the folders to
// look certificates up in.
struct TrustChoice {
  std::string bundle;
  bool bundle_is_users = false;  // named by SSL_CERT_FILE, not the system's
  std::vector<std::string> folders;

  friend bool operator==(const TrustChoice&, const TrustChoice&) = default;
  friend auto operator<=>(const TrustChoice&, const TrustChoice&) = default;
};

// The choice for the two variables (null or empty: not set); fails as
// "SSL_CERT_FILE <path>: <reason>" or "SSL_CERT_DIR <folder>: <reason>", for the first folder
// of the list that is unusable.
[[nodiscard]] errors::Result<TrustChoice> ChooseTrust(const SystemStore& system,
                                                      const char* cert_file, const char* cert_dir,
                                                      const TrustFiles& files);

// A name OpenSSL looks certificates up by: eight hexadecimal digits, ".", a number (".r" and a
// number for revocation lists).
bool IsHashedName(const std::string& name);

}  // namespace velto::platform::http
