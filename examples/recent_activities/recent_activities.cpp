// recent_activities: the five most recent activities of a Garmin Connect account, one JSON
// object a line on standard output, through libvelto.
//
// Run in a folder with a ".env" (GARMIN_EMAIL, GARMIN_PASSWORD, optionally GARMIN_DOMAIN): it
// reuses the session saved in garmin_session.json there, or signs in and saves one. Progress
// lines go to standard error; a failure is one line there and exit status 1.
#include <velto/velto.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

namespace {

// `text` as a JSON string.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The shortest text that reads back as `value`.
std::string Number(double value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

std::string JsonLine(const velto::Activity& a) {
  return "{\"activityId\":" + std::to_string(a.ActivityID) +
         ",\"activityName\":" + Quoted(a.ActivityName) +
         ",\"typeKey\":" + Quoted(a.ActivityType.TypeKey) +
         ",\"startTimeLocal\":" + Quoted(a.StartTimeLocal) + ",\"distance\":" + Number(a.Distance) +
         ",\"duration\":" + Number(a.Duration) + "}\n";
}

int Fail(const std::string& what, const velto::Error& error) {
  std::cerr << what << ": " << error->Error() << "\n";
  return 1;
}

}  // namespace

int main() {
  const auto credentials = velto::LoadEnvCredentials();
  if (!credentials) return Fail("Failed to load credentials", credentials.error());
  velto::Settings settings = velto::EnvironmentSettings();  // trust, proxy, consumer: as velto
  settings.progress = &std::cerr;
  auto client = velto::NewClient(credentials->domain, settings);
  if (!client) return Fail("Failed to create client", client.error());

  const std::string session_file = "garmin_session.json";
  if (client->LoadSession(session_file)) {
    std::cerr << "Loaded existing session\n";
  } else {
    if (auto login = client->Login(credentials->email, credentials->password); !login) {
      return Fail("Login failed", login.error());
    }
    if (auto saved = client->SaveSession(session_file); !saved) {
      std::cerr << "Failed to save session: " << saved.error()->Error() << "\n";
    }
  }

  const auto activities = client->GetActivities(5);
  if (!activities) return Fail("Failed to get activities", activities.error());
  for (const auto& activity : *activities) std::cout << JsonLine(activity);
  std::cout.flush();
  return std::cout ? 0 : 1;
}
