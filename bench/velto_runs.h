// Runs of the velto binary, and of curl for comparison, against an in-process sandbox.
//
// Each velto run happens in a folder of its own that holds a .env for the sandbox (account,
// domain, CA file, consumer document URL), with a complete environment of its own: PATH, HOME
// (the folder) and the same settings; nothing is inherited, SSL_CERT_DIR included. A first run
// in a fresh folder signs in and saves the session; a later run in the same folder reuses it.
//
//   RunHarness harness(sandbox, {velto, curl, time}, std::move(*ScratchDir::Make()));
//   auto folder = harness.NewFolder();
//   auto first_ms = harness.Time(harness.Velto(*folder), "No existing session");
//   auto again_ms = harness.Time(harness.Velto(*folder), "Loaded existing session");
#pragma once

#include <string>
#include <string_view>

#include "bench/child_process.h"
#include "bench/scratch_dir.h"
#include "errors/error.h"
#include "sandbox/sandbox.h"

namespace velto::bench {

struct Tools {
  std::string velto;
  std::string curl;
  std::string time;  // GNU time
};

class RunHarness {
 public:
  // `sandbox` must outlive the harness; `work` receives the outputs of the runs.
  RunHarness(const sandbox::Sandbox& sandbox, Tools tools, ScratchDir work);

  // A fresh folder that holds only the .env.
  [[nodiscard]] errors::Result<ScratchDir> NewFolder() const;

  Launch Velto(const ScratchDir& folder) const;
  // curl fetching what `request` fetched (an activity list request as the sandbox recorded
  // it), with the same Authorization and User-Agent and the sandbox's CA.
  Launch Curl(const ScratchDir& folder, const sandbox::Recorded& request) const;

  // The wall time of one run in milliseconds. Fails unless it exits with status 0 and, when
  // `output_start` is given, its output begins with it.
  [[nodiscard]] errors::Result<double> Time(const Launch& launch,
                                            std::string_view output_start = {}) const;
  // The peak resident set of one run, in KiB; fails unless it exits with status 0.
  [[nodiscard]] errors::Result<long> PeakKiB(const Launch& launch) const;

 private:
  std::string EnvFile() const;

  const sandbox::Sandbox& sandbox_;
  Tools tools_;
  ScratchDir work_;
};

}  // namespace velto::bench
