// The machine's certificate store as users have it, with the sandbox's CA added, for runs that
// trust by the system's store: a copy of libcurl's default folder, the CA appended to its
// bundle and put under its hashed name (as update-ca-certificates adds one), mounted over the
// folder in a mount namespace of this process's own, so only it and its children see it.
//
//   if (auto why = EnterPrivateMounts()) ... say *why, skip the system-store runs ...
//   auto store = StoreWithCA::Mount(sandbox.CAFile(), work);   // before any other thread
//   ... runs trust the sandbox with neither SSL_CERT_FILE nor SSL_CERT_DIR ...
#pragma once

#include <optional>
#include <string>

#include "errors/error.h"
#include "tests/support/temp_dir.h"

namespace velto::bench {

// Gives this process a private mount namespace; must come before any thread is started. The
// reason when it cannot (not root, say).
std::optional<std::string> EnterPrivateMounts();

// A mounted copy of the store holding one more CA; unmounted when it goes.
class StoreWithCA {
 public:
  [[nodiscard]] static errors::Result<StoreWithCA> Mount(const std::string& ca_file,
                                                         const test_support::TempDir& work);
  StoreWithCA(StoreWithCA&& other) noexcept;
  StoreWithCA& operator=(StoreWithCA&&) = delete;
  ~StoreWithCA();

 private:
  explicit StoreWithCA(std::string folder) : folder_(std::move(folder)) {}
  std::string folder_;  // where the copy is mounted; empty once moved from
};

}  // namespace velto::bench
