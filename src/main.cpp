// velto: one run. Loads .env, reuses the saved session or signs in, then prints the five most
// recent activities. A failure that ends the run is one line on standard error, exit status 1;
// so is a listing that did not reach standard output. With VELTO_TRACE set, every exchange is
// also written to a trace, whose last line says how the run ended.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "client/service_client.h"
#include "credentials/credentials.h"
#include "platform/duration_text.h"
#include "platform/fixed_point.h"
#include "platform/log.h"
#include "platform/output.h"
#include "trace/trace_writer.h"
#include "types/activity.h"

namespace {

using velto::platform::log::Fatal;
using velto::platform::output::Print;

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

// How the run ends once the trace is open: its last line, then the fatal line or the exit.
class RunEnd {
 public:
  explicit RunEnd(velto::trace::Writer* trace) : trace_(trace) {}
  [[noreturn]] void Fail(const std::string& message) const {
    if (trace_ != nullptr) trace_->Close("exit 1: " + message);
    Fatal(message);
  }
  void Succeed() const {
    if (trace_ != nullptr) trace_->Close("exit 0");
  }

 private:
  velto::trace::Writer* trace_;
};

}  // namespace

int main() {
  const auto start = std::chrono::steady_clock::now();
  auto credentials = velto::credentials::LoadEnvCredentials();
  if (!credentials) Fatal("Failed to load credentials: " + credentials.error()->Error());
  auto trace =
      velto::trace::OpenFromEnvironment(start, {credentials->email, credentials->password});
  if (!trace) Fatal("Failed to open trace: " + trace.error()->Error());
  const RunEnd end(trace->get());
  velto::platform::http::BaseSettings base;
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

  auto activities = client.GetActivities(5);
  if (!activities) end.Fail("Failed to get activities: " + activities.error()->Error());
  displayActivities(*activities);
  if (auto written = velto::platform::output::Finish(); !written) {
    end.Fail(written.error()->Error());
  }
  end.Succeed();
  return 0;
}
