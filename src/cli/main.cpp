// velto: one run. Loads .env, reuses the saved session or signs in, then prints the five most
// recent activities. A failure that ends the run is one line on standard error, exit status 1;
// so is a listing that did not reach standard output. A reader that closed the pipe costs no
// sign-in: the session is saved, the listing is not asked for, and the run ends by SIGPIPE.
// With VELTO_TRACE set, every exchange is also written to a trace, whose last line says how the
// run ended. The environment is read once, after .env is loaded, and handed down from here.
// Written on libvelto's public interface alone, beside the program's own process edges.
// Arguments are ignored, except that --help and --version print their text and end the run
// before anything is read or sent.
#include <velto/client.h>
#include <velto/environment.h>
#include <velto/fatal.h>
#include <velto/signals.h>
#include <velto/trace.h>
#include <velto/types.h>
#include <velto/versions.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/duration_text.h"
#include "cli/fixed_point.h"
#include "cli/output.h"
#include "cli/process_end.h"

namespace {

using velto::Fatal;
using velto::cli::output::Print;
using velto::cli::process::Ending;

constexpr const char* kUsage =
    "Usage: velto [--help | --version]\n"
    "\n"
    "Signs in to Garmin Connect with GARMIN_EMAIL and GARMIN_PASSWORD from the environment,\n"
    "filled first from ./.env, keeps the session in ./garmin_session.json and prints the five\n"
    "most recent activities. Any other argument is ignored. See velto(1) for the settings.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the versions of velto and of its libraries and exit\n";

// "velto 0.1.0 (libcurl/7.88.1 OpenSSL/3.0.15 nghttp2/1.52.0)".
std::string VersionLine() {
  return std::string("velto ") + VELTO_VERSION + " (" + velto::LibraryVersions() + ")";
}

// The text of the first --help or --version among the arguments; none when a run is asked for.
std::optional<std::string> InfoAskedFor(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") return kUsage;
    if (argument == "--version") return VersionLine() + "\n";
  }
  return std::nullopt;
}

// Seconds with the fraction dropped; beyond what a duration can hold, the largest one.
std::int64_t WholeSeconds(double seconds) {
  constexpr double kMax = 9223372036.0;  // the longest duration in nanoseconds, in seconds
  return seconds >= kMax ? static_cast<std::int64_t>(kMax) : static_cast<std::int64_t>(seconds);
}

// The numbered listing of the activities.
void displayActivities(const std::vector<velto::Activity>& activities) {
  namespace text = velto::cli::text;
  // Appended piece by piece: no temporary string per line.
  std::string out = "\n=== Recent Activities ===\n";
  int number = 1;
  for (const auto& a : activities) {
    out += std::to_string(number++);
    out += ". ";
    out += a.ActivityName;
    out += "\n   Type: ";
    out += a.ActivityType.TypeKey;
    out += "\n   Date: ";
    out += a.StartTimeLocal;
    out += '\n';
    if (a.Distance > 0) {
      out += "   Distance: ";
      out += text::Fixed2(a.Distance / 1000);
      out += " km\n";
    }
    if (a.Duration > 0) {
      out += "   Duration: ";
      out += text::DurationText(WholeSeconds(a.Duration));
      out += '\n';
    }
    out += '\n';
  }
  Print(out);
}

// How the run ends once the trace is open: the one place where the trace gets its last line,
// before the fatal line or the exit.
class RunEnd {
 public:
  explicit RunEnd(velto::Trace* trace) : trace_(trace) {}
  [[noreturn]] void Fail(const std::string& message) const {
    Close("exit 1: " + message);
    Fatal(message);
  }
  [[noreturn]] void End(Ending ending) const {
    Close(ending == Ending::kClosedPipe ? "exit by SIGPIPE" : "exit 0");
    velto::cli::process::End(ending);
  }

 private:
  void Close(const std::string& last_line) const {
    if (trace_ != nullptr) trace_->Close(last_line);
  }

 private:
  velto::Trace* trace_;
};

}  // namespace

int main(int argc, char** argv) {
  namespace output = velto::cli::output;
  const auto start = std::chrono::steady_clock::now();
  output::FillClosedStandardDescriptors();
  output::HoldSigpipe();
  velto::InstallSignalHandlers();
  if (const auto info = InfoAskedFor(argc, argv)) {
    Print(*info);
    if (const auto failure = output::Finish()) {
      if (output::ReaderGone()) velto::cli::process::End(Ending::kClosedPipe);
      Fatal(*failure);
    }
    velto::cli::process::End(Ending::kSuccess);
  }
  const auto environment = velto::LoadEnvironment();
  if (!environment) Fatal("Failed to load credentials: " + environment.error()->Error());
  const auto& credentials = environment->credentials;
  const std::string sessionFile = "garmin_session.json";
  auto trace = velto::OpenRunTrace(*environment, VersionLine(), sessionFile, start);
  if (!trace) Fatal("Failed to open trace: " + trace.error()->Error());
  const RunEnd end(trace->get());
  velto::Settings settings = environment->settings;
  settings.trace = trace->get();
  // The progress stream is made for a sign-in only: the first std::ostream of a process sets
  // up the C++ locale, about half a MiB that a session run has no use for.
  const auto makeClient = [&](std::ostream* progress) {
    settings.progress = progress;
    auto made = velto::NewClient(credentials.domain, settings);
    if (!made) end.Fail("Failed to create client: " + made.error()->Error());
    return std::move(*made);
  };
  velto::Client client = makeClient(nullptr);

  if (client.LoadSession(sessionFile)) {
    Print("Loaded existing session\n");
  } else {
    Print("No existing session found, logging in with credentials from .env...\n");
    client = makeClient(&output::Stream());
    if (auto login = client.Login(credentials.email, credentials.password); !login) {
      end.Fail("Login failed: " + login.error()->Error());
    }
    if (auto saved = client.SaveSession(sessionFile); !saved) {
      Print("Failed to save session: " + saved.error()->Error() + "\n");
    }
  }

  if (output::ReaderGone()) end.End(Ending::kClosedPipe);

  auto activities = client.GetActivities(5);
  if (!activities) end.Fail("Failed to get activities: " + activities.error()->Error());
  displayActivities(*activities);
  if (const auto failure = output::Finish()) {
    if (output::ReaderGone()) end.End(Ending::kClosedPipe);
    end.Fail(*failure);
  }
  end.End(Ending::kSuccess);
}
