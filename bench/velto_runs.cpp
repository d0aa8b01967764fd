/*
 * Describes runs of the measured programs and times them. NewFolder prepares a working folder,
 * Velto or Curl describes a run there as a Launch without starting anything, and Time executes it
 * through RunToSuccess, handing back the wall time only if the run succeeded. Trust decides in
 * EnvFile, Velto and Curl alike whether the sandbox's CA is named.
 */
#include "bench/velto_runs.h"

#include <cstdlib>
#include <exception>
#include <utility>

#include "tests/support/process.h"

namespace velto::bench {
namespace {

// NAME='value': the sandbox's values never hold a single quote.
std::string EnvLine(std::string_view name, std::string_view value) {
  return std::string(name) + "='" + std::string(value) + "'\n";
}

// Long enough for any run measured here; a run past it fails.
constexpr int kTimeoutSeconds = 120;

// One run of `launch`; fails when it could not be started, did not end by itself in time or
// exited with a status other than 0.
errors::Result<test_support::RunResult> RunToSuccess(const Launch& launch) {
  test_support::RunResult run =
      test_support::Run(launch.program, launch.args, launch.cwd, launch.env, kTimeoutSeconds);
  if (!run.failure.empty()) return errors::Fail(errors::New(run.failure));
  if (run.exit_status != 0) {
    return errors::Fail(errors::New(launch.program + " exited with status " +
                                    std::to_string(run.exit_status) + ", output:\n" + run.std_out +
                                    run.std_err));
  }
  return run;
}

}  // namespace

// A null from getenv becomes empty text, as a string cannot be built from null.
std::string Inherited(const char* name) {
  const char* value = std::getenv(name);
  return std::string(name) + "=" + (value ? value : "");
}

RunHarness::RunHarness(const sandbox::Sandbox& sandbox, Tools tools, TempDir work)
    : sandbox_(sandbox), tools_(std::move(tools)), work_(std::move(work)) {}

std::string RunHarness::EnvFile(Trust trust) const {
  const sandbox::Account& account = sandbox_.config().account;
  // Velto passes these same settings as environment variables, so a change to one list belongs in
  // the other too.
  return EnvLine("GARMIN_EMAIL", account.email) + EnvLine("GARMIN_PASSWORD", account.password) +
         EnvLine("GARMIN_DOMAIN", sandbox_.Domain()) +
         (trust == Trust::kCertFile ? EnvLine("SSL_CERT_FILE", sandbox_.CAFile()) : "") +
         EnvLine("GARMIN_OAUTH_CONSUMER_URL", sandbox_.ConsumerURL());
}

errors::Result<TempDir> RunHarness::NewFolder(Trust trust) const {
  // Exceptions thrown while the folder is made or filled become an error result here.
  try {
    TempDir folder("velto-bench");
    folder.Write(".env", EnvFile(trust));
    return folder;
  } catch (const std::exception& error) {
    return errors::Fail(errors::New(error.what()));
  }
}

Launch RunHarness::Velto(const TempDir& folder, Trust trust) const {
  const sandbox::Account& account = sandbox_.config().account;
  // Only the folder's path is copied, so the folder must outlive the run.
  Launch launch{
      tools_.velto,
      {},
      {Inherited("PATH"), "HOME=" + folder.path().string(), "GARMIN_EMAIL=" + account.email,
       "GARMIN_PASSWORD=" + account.password, "GARMIN_DOMAIN=" + sandbox_.Domain(),
       "GARMIN_OAUTH_CONSUMER_URL=" + sandbox_.ConsumerURL()},
      folder.path().string()};
  if (trust == Trust::kCertFile) launch.env.push_back("SSL_CERT_FILE=" + sandbox_.CAFile());
  return launch;
}

Launch RunHarness::Curl(const TempDir& folder, const sandbox::Recorded& request,
                        Trust trust) const {
  // Path /list with query limit=5 ends in /list?limit=5; an empty query adds no question mark.
  const std::string url =
      "https://" + request.host + request.path + (request.query.empty() ? "" : "?" + request.query);
  // curl honours -q only as the first argument; it keeps a .curlrc from changing the run. With
  // --fail an HTTP status of 400 or more gives a non-zero exit, so an error answer is not timed as
  // a success.
  Launch launch{tools_.curl,
                {"-q", "--silent", "--show-error", "--fail"},
                {Inherited("PATH"), "HOME=" + folder.path().string()},
                folder.path().string()};
  if (trust == Trust::kCertFile)
    launch.args.insert(launch.args.end(), {"--cacert", sandbox_.CAFile()});
  // A header the request lacked is passed with no value, which makes curl leave it out.
  launch.args.insert(launch.args.end(),
                     {"-H", "Authorization: " + request.Header("Authorization").value_or(""), "-H",
                      "User-Agent: " + request.Header("User-Agent").value_or(""), url});
  return launch;
}

errors::Result<double> RunHarness::Time(const Launch& launch, std::string_view output_start) const {
  auto run = RunToSuccess(launch);
  if (!run) return errors::Fail(run.error());
  // The default empty output_start matches any output, so the check then passes.
  if (!run->std_out.starts_with(output_start)) {
    return errors::Fail(errors::New(launch.program + " did not begin with \"" +
                                    std::string(output_start) + "\", output:\n" + run->std_out +
                                    run->std_err));
  }
  return run->wall_ms;
}

}  // namespace velto::bench
