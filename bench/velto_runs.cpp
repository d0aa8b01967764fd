#include "bench/velto_runs.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace velto::bench {
namespace {

// NAME='value': the sandbox's values never hold a single quote.
std::string EnvLine(std::string_view name, std::string_view value) {
  return std::string(name) + "='" + std::string(value) + "'\n";
}

std::string Inherited(const char* name) {
  const char* value = std::getenv(name);
  return std::string(name) + "=" + (value ? value : "");
}

std::string FileStart(const std::string& file, std::size_t length) {
  std::ifstream in(file, std::ios::binary);
  std::string start(length, '\0');
  in.read(start.data(), static_cast<std::streamsize>(length));
  start.resize(static_cast<std::size_t>(in.gcount()));
  return start;
}

}  // namespace

RunHarness::RunHarness(const sandbox::Sandbox& sandbox, Tools tools, ScratchDir work)
    : sandbox_(sandbox), tools_(std::move(tools)), work_(std::move(work)) {}

std::string RunHarness::EnvFile() const {
  const sandbox::Account& account = sandbox_.config().account;
  return EnvLine("GARMIN_EMAIL", account.email) + EnvLine("GARMIN_PASSWORD", account.password) +
         EnvLine("GARMIN_DOMAIN", sandbox_.Domain()) + EnvLine("SSL_CERT_FILE", sandbox_.CAFile()) +
         EnvLine("GARMIN_OAUTH_CONSUMER_URL", sandbox_.ConsumerURL());
}

errors::Result<ScratchDir> RunHarness::NewFolder() const {
  auto folder = ScratchDir::Make();
  if (!folder) return folder;
  if (auto written = folder->Write(".env", EnvFile()); !written) {
    return errors::Fail(written.error());
  }
  return folder;
}

Launch RunHarness::Velto(const ScratchDir& folder) const {
  const sandbox::Account& account = sandbox_.config().account;
  return {
      tools_.velto,
      {},
      {Inherited("PATH"), "HOME=" + folder.path().string(), "GARMIN_EMAIL=" + account.email,
       "GARMIN_PASSWORD=" + account.password, "GARMIN_DOMAIN=" + sandbox_.Domain(),
       "SSL_CERT_FILE=" + sandbox_.CAFile(), "GARMIN_OAUTH_CONSUMER_URL=" + sandbox_.ConsumerURL()},
      folder.path().string(),
      work_.File("velto.out")};
}

Launch RunHarness::Curl(const ScratchDir& folder, const sandbox::Recorded& request) const {
  const std::string url =
      "https://" + request.host + request.path + (request.query.empty() ? "" : "?" + request.query);
  return {tools_.curl,
          {"-q", "--silent", "--show-error", "--fail", "--cacert", sandbox_.CAFile(), "-H",
           "Authorization: " + request.Header("Authorization").value_or(""), "-H",
           "User-Agent: " + request.Header("User-Agent").value_or(""), url},
          {Inherited("PATH"), "HOME=" + folder.path().string()},
          folder.path().string(),
          work_.File("curl.out")};
}

errors::Result<double> RunHarness::Time(const Launch& launch, std::string_view output_start) const {
  auto outcome = RunTimed(launch);
  if (!outcome) return errors::Fail(outcome.error());
  const std::string start = FileStart(launch.output, output_start.size());
  if (outcome->exit_status != 0 || start != output_start) {
    std::ifstream in(launch.output);
    const std::string output{std::istreambuf_iterator<char>(in), {}};
    return errors::Fail(errors::New(launch.program + " exited with status " +
                                    std::to_string(outcome->exit_status) + ", output:\n" + output));
  }
  return outcome->wall_ms;
}

errors::Result<long> RunHarness::PeakKiB(const Launch& launch) const {
  return PeakRssKiB(launch, tools_.time, work_.File("time.report"));
}

}  // namespace velto::bench
