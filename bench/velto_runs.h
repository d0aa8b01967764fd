// Runs of the velto binary, and of curl for comparison, against an in-process sandbox.
//
// Each velto run happens in a folder of its own that holds a .env for the sandbox (account,
// domain, consumer document URL and, trusting by file, SSL_CERT_FILE = its CA), with a complete
// environment of its own: PATH, HOME (the folder) and the same settings; nothing is inherited,
// SSL_CERT_DIR included. Trusting by the system's store, neither names a CA: the sandbox's
// must then be in that store (store_copy.h). A first run in a fresh folder signs in and saves
// the session; a later run in the same folder reuses it.
//
// Every run gets /dev/null as standard input and has its output captured; its wall time runs
// from just before the fork to the moment its exit is collected, the same for every program
// measured. Memory is measured elsewhere (exit_memory.h).
//
//   RunHarness harness(sandbox, {velto, curl, time}, test_support::TempDir("velto-bench"));
//   auto folder = harness.NewFolder();
//   auto first_ms = harness.Time(harness.Velto(*folder), "No existing session");
//   auto again_ms = harness.Time(harness.Velto(*folder), "Loaded existing session");
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "sandbox/sandbox.h"
#include "tests/support/temp_dir.h"

namespace velto::bench {

using test_support::TempDir;

struct Launch {
  std::string program;            // a path, not looked up
  std::vector<std::string> args;  // after the program name
  std::vector<std::string> env;   // the complete environment, "NAME=value" each
  std::string cwd;
};

// How a run trusts the sandbox: SSL_CERT_FILE naming its CA, or the system's store.
enum class Trust { kCertFile, kSystem };

struct Tools {
  std::string velto;
  std::string curl;
  std::string sandbox;  // velto-sandbox, for a sandbox in a process of its own
};

// "NAME=<this process's value>", empty when unset: what a run inherits (PATH).
std::string Inherited(const char* name);

class RunHarness {
 public:
  // `sandbox` must outlive the harness; `work` receives the outputs of the runs.
  RunHarness(const sandbox::Sandbox& sandbox, Tools tools, TempDir work);

  // A fresh folder that holds only the .env.
  [[nodiscard]] errors::Result<TempDir> NewFolder(Trust trust = Trust::kCertFile) const;

  Launch Velto(const TempDir& folder, Trust trust = Trust::kCertFile) const;
  // curl fetching what `request` fetched (an activity list request as the sandbox recorded
  // it), with the same Authorization and User-Agent, and the sandbox's CA (--cacert) or
  // curl's default store.
  Launch Curl(const TempDir& folder, const sandbox::Recorded& request,
              Trust trust = Trust::kCertFile) const;

  // The wall time of one run in milliseconds. Fails unless it exits with status 0 and, when
  // `output_start` is given, its output begins with it.
  [[nodiscard]] errors::Result<double> Time(const Launch& launch,
                                            std::string_view output_start = {}) const;

 private:
  std::string EnvFile(Trust trust) const;

  const sandbox::Sandbox& sandbox_;
  Tools tools_;
  TempDir work_;
};

}  // namespace velto::bench
