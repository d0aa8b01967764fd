// velto: one run. Loads .env, reuses the saved session or signs in, then prints the five most
// recent activities. A failure that ends the run is one line on standard error, exit status 1;
// so is a listing that did not reach standard output. A reader that closed the pipe costs no
// sign-in: the session is saved, the listing is not asked for, and the run ends by SIGPIPE.
// With VELTO_TRACE set, every exchange is also written to a trace, whose last line says how the
// run ended. The environment is read once, after .env is loaded, and handed down from here.
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client/service_client.h"
#include "credentials/credentials.h"
#include "platform/duration_text.h"
#include "platform/fixed_point.h"
#include "platform/log.h"
#include "platform/output.h"
#include "platform/process_end.h"
#include "service/run_settings.h"
#include "trace/trace_writer.h"
#include "types/activity.h"

namespace {

using velto::platform::log::Fatal;
using velto::platform::output::Print;
using velto::platform::process::Ending;

// Seconds with the fraction dropped; beyond what a duration can hold, the largest one.
std::int64_t WholeSeconds(double seconds) {
  constexpr double kMax = 9223372036.0;  // the longest duration in nanoseconds, in seconds
  return seconds >= kMax ? static_cast<std::int64_t>(kMax) : static_cast<std::int64_t>(seconds);
}

// The numbered listing of the activities.
void displayActivities(const std::vector<velto::types::Activity>& activities) {
  namespace text = velto::platform::text;
  std::string out = "\n=== Recent Activities ===\n";
  int number = 1;
  for (const auto& a : activities) {
    out += std::to_string(number++) + ". " + a.ActivityName + "\n";
    out += "   Type: " + a.ActivityType.TypeKey + "\n";
    out += "   Date: " + a.StartTimeLocal + "\n";
    if (a.Distance > 0) out += "   Distance: " + text::Fixed2(a.Distance / 1000) + " km\n";
    if (a.Duration > 0) {
      out += "   Duration: " + text::DurationText(WholeSeconds(a.Duration)) + "\n";
    }
    out += "\n";
  }
  Print(out);
}

// How the run ends once the trace is open: the one place where the trace gets its last line,
// before the fatal line or the exit.
class RunEnd {
 public:
  explicit RunEnd(velto::trace::Writer* trace) : trace_(trace) {}
  [[noreturn]] void Fail(const std::string& message) const {
    Close("exit 1: " + message);
    Fatal(message);
  }
  [[noreturn]] void End(Ending ending) const {
    Close(ending == Ending::kClosedPipe ? "exit by SIGPIPE" : "exit 0");
    velto::platform::process::End(ending);
  }

 private:
  void Close(const std::string& last_line) const {
    if (trace_ != nullptr) trace_->Close(last_line);
  }

 private:
  velto::trace::Writer* trace_;
};

// What the trace hides besides what the records reveal: the account's credentials and the
// run's other secret settings.
std::vector<std::string> TraceSecrets(const velto::service::RunSettings& settings) {
  std::vector<std::string> secrets = {settings.email, settings.password};
  for (const auto& value : {settings.consumer_key, settings.consumer_secret}) {
    if (value) secrets.push_back(*value);
  }
  for (std::string& secret : velto::trace::ProxySecrets(settings.network)) {
    secrets.push_back(std::move(secret));
  }
  return secrets;
}

}  // namespace

int main() {
  const auto start = std::chrono::steady_clock::now();
  velto::platform::output::HoldSigpipe();
  const auto settings = velto::credentials::LoadEnvSettings();
  if (!settings) Fatal("Failed to load credentials: " + settings.error()->Error());
  const auto credentials = velto::credentials::CredentialsFrom(*settings);
  if (!credentials) Fatal("Failed to load credentials: " + credentials.error()->Error());
  auto trace = velto::trace::Open(settings->trace_path, start, TraceSecrets(*settings));
  if (!trace) Fatal("Failed to open trace: " + trace.error()->Error());
  const RunEnd end(trace->get());
  velto::platform::http::BaseSettings base;
  base.network = settings->network;
  base.observer = trace->get();

  auto garminClient = velto::client::NewClient(credentials->domain, base);
  if (!garminClient) end.Fail("Failed to create client: " + garminClient.error()->Error());
  auto& client = **garminClient;

  const std::string sessionFile = "garmin_session.json";
  if (client.LoadSession(sessionFile)) {
    Print("Loaded existing session\n");
  } else {
    Print("No existing session found, logging in with credentials from .env...\n");
    if (auto login = client.Login(credentials->email, credentials->password,
                                  velto::platform::output::Stream());
        !login) {
      end.Fail("Login failed: " + login.error()->Error());
    }
    if (auto saved = client.SaveSession(sessionFile); !saved) {
      Print("Failed to save session: " + saved.error()->Error() + "\n");
    }
  }

  if (velto::platform::output::ReaderGone()) end.End(Ending::kClosedPipe);

  auto activities = client.GetActivities(5);
  if (!activities) end.Fail("Failed to get activities: " + activities.error()->Error());
  displayActivities(*activities);
  if (auto written = velto::platform::output::Finish(); !written) {
    if (velto::platform::output::ReaderGone()) end.End(Ending::kClosedPipe);
    end.Fail(written.error()->Error());
  }
  end.End(Ending::kSuccess);
}
