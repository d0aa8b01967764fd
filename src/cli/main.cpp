// velto: one run. Loads .env, reuses the saved session or signs in, then prints the five most
// recent activities. A failure that ends the run is one line on standard error, exit status 1;
// so is a listing that did not reach standard output. A reader that closed the pipe costs no
// sign-in: the session is saved, the listing is not asked for, and the run ends by SIGPIPE.
#include <cstdint>
#include <string>
#include <vector>

#include "client/service_client.h"
#include "credentials/credentials.h"
#include "platform/duration_text.h"
#include "platform/fixed_point.h"
#include "platform/log.h"
#include "platform/output.h"
#include "platform/process_end.h"
#include "types/activity.h"

namespace {

using velto::platform::log::Fatal;
using velto::platform::output::Print;
using velto::platform::process::End;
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

}  // namespace

int main() {
  velto::platform::output::HoldSigpipe();
  auto credentials = velto::credentials::LoadEnvCredentials();
  if (!credentials) Fatal("Failed to load credentials: " + credentials.error()->Error());

  auto garminClient = velto::client::NewClient(credentials->domain);
  if (!garminClient) Fatal("Failed to create client: " + garminClient.error()->Error());
  auto& client = **garminClient;

  const std::string sessionFile = "garmin_session.json";
  if (client.LoadSession(sessionFile)) {
    Print("Loaded existing session\n");
  } else {
    Print("No existing session found, logging in with credentials from .env...\n");
    if (auto login = client.Login(credentials->email, credentials->password,
                                  velto::platform::output::Stream());
        !login) {
      Fatal("Login failed: " + login.error()->Error());
    }
    if (auto saved = client.SaveSession(sessionFile); !saved) {
      Print("Failed to save session: " + saved.error()->Error() + "\n");
    }
  }

  if (velto::platform::output::ReaderGone()) End(Ending::kClosedPipe);

  auto activities = client.GetActivities(5);
  if (!activities) Fatal("Failed to get activities: " + activities.error()->Error());
  displayActivities(*activities);
  if (auto written = velto::platform::output::Finish(); !written) {
    if (velto::platform::output::ReaderGone()) End(Ending::kClosedPipe);
    Fatal(written.error()->Error());
  }
  End(Ending::kSuccess);
}
