// velto-bench-runs: whole runs of the velto binary against an in-process sandbox, for targets
// 1 to 3 and 5: the connections a run opens, its wall time with and without a delay on every
// response, its cost beside curl fetching the same activity list (also with the trace on; its
// memory at exit against a sandbox in a process of its own), and, as root, the runs that trust by
// the system's store (a private copy holding the sandbox's CA) beside curl's default store and
// beside SSL_CERT_FILE; each measured once with the sandbox speaking only HTTP/1.1 and once with it
// speaking only HTTP/2. Prints table rows (table_row.h) on standard output, then one "ratio:" line
// per ratio target; exit status 1 when a run fails or a request came over another protocol. A
// missed target is no failure.
//
//   velto-bench-runs [VELTO_BINARY]     (default: the velto of this build)
#include <chrono>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/exit_memory.h"
#include "bench/sandbox_process.h"
#include "bench/stats.h"
#include "bench/store_copy.h"
#include "bench/table_row.h"
#include "bench/velto_runs.h"
#include "sandbox/sandbox.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace bench = velto::bench;
namespace errors = velto::errors;
using bench::Fixed;
using bench::Row;
using velto::sandbox::HttpVersions;
using velto::sandbox::Sandbox;

constexpr std::string_view kSignsIn = "No existing session found";
constexpr std::string_view kReuses = "Loaded existing session";
constexpr std::string_view kActivitiesPath = "/activitylist-service/activities/search/activities";
constexpr int kLatencyRuns = 15;
constexpr int kDelayMs = 25;
constexpr int kFirstRunResponses = 8;
constexpr int kOverheadRuns = 30;
// Pairs beside curl: enough that the 95 % interval of the wall-time ratio is about +-0.01 wide
// on a busy machine, where 30 pairs moved the ratio by +-0.05 between runs.
constexpr int kWallPairs = 300;
constexpr int kMemoryPairs = 30;
constexpr int kSystemSessionPairs = 100;
constexpr int kStoreRuns = 30;
constexpr int kLargePageRuns = 5;
constexpr std::size_t kLargePage = std::size_t{16} << 20;
// Target 3, beside curl with the same one CA: wall time, private memory and peak RSS (which
// counts the C++ runtime's shared pages that curl does not map).
constexpr double kWallBound = 1.05;
constexpr double kPrivateBound = 1.05;
constexpr double kPeakBound = 1.14;
// Target 5: a session run with the system's store beside curl with its default store, and a
// first run with the system's store beside one that trusts by SSL_CERT_FILE.
constexpr double kSystemSessionBound = 0.5;
constexpr double kSystemFirstRunBound = 1.5;

using bench::Trust;

// A row for `velto` beside `other`, measured in pairs (velto[i] beside other[i]), each shown by
// its median in `unit` after `scale`: met when the median pair ratio is at most `bound`. The
// ratio's 95 % interval is shown beside it, and said to hold the bound when it does.
void AddRatioRow(const std::string& group, const std::string& figure, const std::string& names,
                 const std::vector<double>& velto, const std::vector<double>& other,
                 const std::string& unit, double scale, double bound, std::vector<Row>& rows) {
  const bench::PairedRatio ratio = bench::RatioOfPairs(velto, other);
  const std::size_t comma = names.find(',');
  const std::string first = names.substr(0, comma);
  const std::string second = names.substr(comma + 1);
  const std::string of = second.find("curl") != std::string::npos ? " curl" : " " + second;
  const bool edge = ratio.low <= bound && bound < ratio.high;
  rows.push_back({group, figure + " (" + std::to_string(ratio.pairs) + " pairs)",
                  first + " " + Fixed(bench::Median(velto) / scale, 1) + unit + ", " + second +
                      " " + Fixed(bench::Median(other) / scale, 1) + unit + ": " +
                      Fixed(ratio.median, 3) + " x (95 %: " + Fixed(ratio.low, 3) + " to " +
                      Fixed(ratio.high, 3) + " x" + (edge ? ", the target within it" : "") + ")",
                  "<= " + Fixed(bound, 2) + " x" + of, ratio.median <= bound});
}

// The protocol the sandbox is held to, named as the sandbox records it.
struct Protocol {
  HttpVersions versions;
  std::string name;
  std::string flag;  // velto-sandbox --http
};

// A folder with a saved session, and the activity list request its reuse sent.
struct SessionFolder {
  velto::test_support::TempDir folder;
  velto::sandbox::Recorded activities;
};

// "sso 1, connectapi 1, ...": the distinct connections per host label, "localhost" for "".
std::string PerHost(const std::vector<velto::sandbox::Recorded>& requests, bool& one_each) {
  std::map<std::string, std::set<std::string>> connections;
  for (const auto& request : requests) {
    connections[request.host_label.empty() ? "localhost" : request.host_label].insert(
        request.connection);
  }
  std::string text;
  one_each = !connections.empty();
  for (const auto& [host, seen] : connections) {
    text += (text.empty() ? "" : ", ") + host + " " + std::to_string(seen.size());
    one_each = one_each && seen.size() == 1;
  }
  return text;
}

// Each request with the client connection that carried it, for the log; fails when one came
// over another protocol than `protocol`.
[[nodiscard]] errors::Status LogRequests(const std::string& run, const std::string& protocol,
                                         const std::vector<velto::sandbox::Recorded>& requests) {
  std::cerr << run << " over " << protocol << ":\n";
  for (const auto& request : requests) {
    std::cerr << "  " << request.connection << "  " << request.version << "  " << request.method
              << " " << (request.host_label.empty() ? "localhost" : request.host_label) << " "
              << request.path << "\n";
    if (request.version != protocol) {
      std::string problem = run;
      problem += ": " + request.path + " came over " + request.version + ", not " + protocol;
      return errors::Fail(errors::New(problem));
    }
  }
  return {};
}

// Target 1: a first run and a session run in one folder, counted by the sandbox.
[[nodiscard]] errors::Result<SessionFolder> CountConnections(Sandbox& sandbox,
                                                             const bench::RunHarness& harness,
                                                             const std::string& protocol,
                                                             std::vector<Row>& rows) {
  auto folder = harness.NewFolder();
  if (!folder) return errors::Fail(folder.error());
  sandbox.ClearRequests();
  if (auto run = harness.Time(harness.Velto(*folder), kSignsIn); !run) {
    return errors::Fail(run.error());
  }
  const auto first = sandbox.Requests();
  if (auto logged = LogRequests("first run", protocol, first); !logged) {
    return errors::Fail(logged.error());
  }
  bool one_each = false;
  const std::string per_host = PerHost(first, one_each);
  const std::size_t first_connections = sandbox.Connections();
  rows.push_back({"1",
                  "connections, first run over " + protocol + " (" + std::to_string(first.size()) +
                      " requests)",
                  std::to_string(first_connections) + " (" + per_host + ")", "3, one per host",
                  first_connections == 3 && one_each});

  sandbox.ClearRequests();
  if (auto run = harness.Time(harness.Velto(*folder), kReuses); !run) {
    return errors::Fail(run.error());
  }
  const auto again = sandbox.Requests();
  if (auto logged = LogRequests("session run", protocol, again); !logged) {
    return errors::Fail(logged.error());
  }
  const std::size_t again_connections = sandbox.Connections();
  rows.push_back({"1",
                  "connections, session run over " + protocol + " (" +
                      std::to_string(again.size()) + " request)",
                  std::to_string(again_connections), "1", again_connections == 1});
  const auto activities = sandbox.RequestsTo("connectapi", kActivitiesPath);
  if (activities.empty()) return errors::Fail(errors::New("the session run fetched no activities"));
  return SessionFolder{std::move(*folder), activities.back()};
}

struct Latencies {
  std::vector<double> first, session;
};

// One first run in a fresh folder, then one session run there, with `delay` on every response.
[[nodiscard]] errors::Status TimePair(Sandbox& sandbox, const bench::RunHarness& harness,
                                      int delay_ms, Latencies& into) {
  sandbox.SetDelay(std::chrono::milliseconds(delay_ms));
  auto folder = harness.NewFolder();
  if (!folder) return errors::Fail(folder.error());
  auto first = harness.Time(harness.Velto(*folder), kSignsIn);
  if (!first) return errors::Fail(first.error());
  auto session = harness.Time(harness.Velto(*folder), kReuses);
  if (!session) return errors::Fail(session.error());
  into.first.push_back(*first);
  into.session.push_back(*session);
  sandbox.ClearRequests();
  return {};
}

void AddLatencyRows(const std::string& run, int responses, const std::vector<double>& plain,
                    const std::vector<double>& delayed, std::vector<Row>& rows) {
  const double plain_ms = bench::Median(plain);
  const double delayed_ms = bench::Median(delayed);
  const double bound = 1.15 * (responses * kDelayMs + plain_ms);
  const std::string of = " (median of " + std::to_string(plain.size()) + ")";
  rows.push_back({"2", run + ", no delay" + of, Fixed(plain_ms, 1) + " ms", "-", {}});
  rows.push_back({"2", run + ", " + std::to_string(kDelayMs) + " ms per response" + of,
                  Fixed(delayed_ms, 1) + " ms",
                  "<= 1.15 x (" + std::to_string(responses) + " x " + std::to_string(kDelayMs) +
                      " + " + Fixed(plain_ms, 1) + ") = " + Fixed(bound, 1) + " ms",
                  delayed_ms <= bound});
}

// Target 2: runs without and with the delay, interleaved so that drift touches both alike.
[[nodiscard]] errors::Status TimeRuns(Sandbox& sandbox, const bench::RunHarness& harness,
                                      const std::string& protocol, std::vector<Row>& rows) {
  Latencies plain, delayed;
  for (int i = 0; i < kLatencyRuns; ++i) {
    if (auto timed = TimePair(sandbox, harness, 0, plain); !timed) return timed;
    if (auto timed = TimePair(sandbox, harness, kDelayMs, delayed); !timed) return timed;
  }
  sandbox.SetDelay(std::chrono::milliseconds(0));
  AddLatencyRows("first run over " + protocol, kFirstRunResponses, plain.first, delayed.first,
                 rows);
  AddLatencyRows("session run over " + protocol, 1, plain.session, delayed.session, rows);
  return {};
}

// Target 3: session runs and curl side by side, alternating which goes first.
[[nodiscard]] errors::Status CompareWithCurl(Sandbox& sandbox, const bench::RunHarness& harness,
                                             const SessionFolder& session,
                                             const std::string& protocol, std::vector<Row>& rows) {
  const bench::Launch velto = harness.Velto(session.folder);
  const bench::Launch curl = harness.Curl(session.folder, session.activities);
  std::vector<double> velto_ms, curl_ms;
  for (int i = 0; i < kWallPairs; ++i) {
    const bool velto_first = i % 2 == 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool is_velto = (turn == 0) == velto_first;
      auto ms = is_velto ? harness.Time(velto, kReuses) : harness.Time(curl);
      if (!ms) return errors::Fail(ms.error());
      (is_velto ? velto_ms : curl_ms).push_back(*ms);
    }
    sandbox.ClearRequests();
  }
  AddRatioRow("3", "session run over " + protocol + " beside curl: wall time", "velto,curl",
              velto_ms, curl_ms, " ms", 1, kWallBound, rows);
  return {};
}

// The session's Authorization value from the session file a run saved in `folder`.
[[nodiscard]] errors::Result<std::string> SavedAuthorization(
    const velto::test_support::TempDir& folder) {
  const std::string session = folder.Read("garmin_session.json");
  constexpr std::string_view kKey = "\"auth_token\": \"";
  const std::size_t at = session.find(kKey);
  const std::size_t end = at == std::string::npos ? at : session.find('"', at + kKey.size());
  if (end == std::string::npos) return errors::Fail(errors::New("no auth_token saved"));
  return session.substr(at + kKey.size(), end - at - kKey.size());
}

// Target 3, memory: session runs and curl, alternating, each stopped at its exit and read
// there (exit_memory.h), against a sandbox in a process of its own. curl fetches what
// `activities` fetched from the in-process sandbox, from this one.
[[nodiscard]] errors::Status CompareMemory(const bench::Tools& tools, const Protocol& protocol,
                                           const velto::sandbox::Recorded& activities,
                                           std::vector<Row>& rows) {
  std::optional<velto::test_support::TempDir> work;
  std::optional<velto::test_support::TempDir> folder;
  try {
    work.emplace("velto-bench-memory");
    folder.emplace("velto-bench");
  } catch (const std::exception& error) {
    return errors::Fail(errors::New(error.what()));
  }
  auto sandbox =
      bench::SandboxProcess::Start(tools.sandbox, protocol.flag, work->path() / "sandbox");
  if (!sandbox) return errors::Fail(sandbox.error());
  folder->Write(".env", (*sandbox)->EnvFile());
  const std::string home = "HOME=" + folder->path().string();
  const bench::Launch velto{
      tools.velto, {}, {bench::Inherited("PATH"), home}, folder->path().string()};
  const velto::test_support::RunResult first =
      velto::test_support::Run(velto.program, velto.args, velto.cwd, velto.env, 120);
  if (first.exit_status != 0 || !first.std_out.starts_with(kSignsIn)) {
    return errors::Fail(errors::New("the first run against velto-sandbox failed:\n" +
                                    first.std_out + first.std_err + first.failure));
  }
  auto authorization = SavedAuthorization(*folder);
  if (!authorization) return errors::Fail(authorization.error());
  const std::string url = "https://connectapi." + (*sandbox)->Domain() + activities.path +
                          (activities.query.empty() ? "" : "?" + activities.query);
  const bench::Launch curl{tools.curl,
                           {"-q", "--silent", "--show-error", "--fail", "--cacert",
                            (*sandbox)->CAFile(), "-H", "Authorization: " + *authorization, "-H",
                            "User-Agent: " + activities.Header("User-Agent").value_or(""), url},
                           {bench::Inherited("PATH"), home},
                           folder->path().string()};
  std::vector<double> peak[2], owned[2], pss[2];  // [0] velto, [1] curl
  const std::string output = work->File("run.out");
  for (int i = 0; i < kMemoryPairs; ++i) {
    for (int turn = 0; turn < 2; ++turn) {
      const int which = (turn == 0) == (i % 2 == 0) ? 0 : 1;
      auto memory = bench::MemoryAtExit(which == 0 ? velto : curl, output);
      if (!memory) return errors::Fail(memory.error());
      peak[which].push_back(static_cast<double>(memory->peak_kib));
      owned[which].push_back(static_cast<double>(memory->private_kib));
      pss[which].push_back(static_cast<double>(memory->pss_kib));
    }
  }
  const std::string beside = "session run over " + protocol.name + " beside curl: ";
  AddRatioRow("3", beside + "private memory at exit", "velto,curl", owned[0], owned[1], " MiB",
              1024, kPrivateBound, rows);
  AddRatioRow("3", beside + "peak RSS", "velto,curl", peak[0], peak[1], " MiB", 1024, kPeakBound,
              rows);
  const bench::PairedRatio ratio = bench::RatioOfPairs(pss[0], pss[1]);
  rows.push_back(
      {"-",
       beside + "proportional memory (PSS) at exit (" + std::to_string(ratio.pairs) + " pairs)",
       "velto " + Fixed(bench::Median(pss[0]) / 1024, 1) + " MiB, curl " +
           Fixed(bench::Median(pss[1]) / 1024, 1) + " MiB: " + Fixed(ratio.median, 3) +
           " x (95 %: " + Fixed(ratio.low, 3) + " to " + Fixed(ratio.high, 3) + " x)",
       "-",
       {}});
  return {};
}

// The trace's cost: session runs with VELTO_TRACE set beside the same runs without it and
// beside curl, alternating which goes first. Reference figures of no numbered target ("-").
[[nodiscard]] errors::Status TimeTrace(Sandbox& sandbox, const bench::RunHarness& harness,
                                       const SessionFolder& session, const std::string& protocol,
                                       std::vector<Row>& rows) {
  const bench::Launch off = harness.Velto(session.folder);
  bench::Launch on = off;
  on.env.push_back("VELTO_TRACE=" + (session.folder.path() / "trace.txt").string());
  const bench::Launch curl = harness.Curl(session.folder, session.activities);
  std::vector<double> on_ms, off_ms, curl_ms;
  for (int i = 0; i < kOverheadRuns; ++i) {
    const bench::Launch* order[] = {&on, &off, &curl};
    if (i % 2 == 1) std::swap(order[0], order[1]);
    for (const bench::Launch* launch : order) {
      auto ms = launch == &curl ? harness.Time(curl) : harness.Time(*launch, kReuses);
      if (!ms) return errors::Fail(ms.error());
      (launch == &on ? on_ms : launch == &off ? off_ms : curl_ms).push_back(*ms);
    }
    sandbox.ClearRequests();
  }
  const double on_median = bench::Median(on_ms);
  const std::string of = " (median of " + std::to_string(kOverheadRuns) + ")";
  rows.push_back({"-",
                  "session run over " + protocol + " with the trace on beside off" + of,
                  "on " + Fixed(on_median, 1) + " ms, off " + Fixed(bench::Median(off_ms), 1) +
                      " ms: " + Fixed(on_median / bench::Median(off_ms), 2) + " x",
                  "-",
                  {}});
  rows.push_back({"-",
                  "session run over " + protocol + " with the trace on beside curl" + of,
                  "on " + Fixed(on_median, 1) + " ms, curl " + Fixed(bench::Median(curl_ms), 1) +
                      " ms: " + Fixed(on_median / bench::Median(curl_ms), 2) + " x",
                  "-",
                  {}});
  return {};
}

// A page of `size` bytes that names the account's secrets over and over, as they stand and
// encoded, the way a hostile or broken service might echo them.
std::string PageOfSecrets(const velto::sandbox::Account& account, std::size_t size) {
  const std::string line = "<p>" + account.email + " " + account.password + " " +
                           "athlete%40example.com &#x40; " + account.username + "</p>\n";
  std::string page;
  page.reserve(size);
  while (page.size() + line.size() <= size) page += line;
  return page;
}

// The trace's cost on a large page: first runs whose embed page is 16 MiB of repeated secrets,
// with VELTO_TRACE set beside the same runs without it, alternating which goes first.
[[nodiscard]] errors::Status TimeTraceOfALargePage(Sandbox& sandbox,
                                                   const bench::RunHarness& harness,
                                                   const std::string& protocol,
                                                   std::vector<Row>& rows) {
  sandbox.Script("sso", "/sso/embed",
                 velto::sandbox::Reply{200,
                                       PageOfSecrets(sandbox.config().account, kLargePage - 4096),
                                       {{"Content-Type", "text/html"}}});
  std::vector<double> on_ms, off_ms;
  for (int i = 0; i < kLargePageRuns; ++i) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool traced = (turn == 0) == (i % 2 == 0);
      auto folder = harness.NewFolder();
      if (!folder) return errors::Fail(folder.error());
      bench::Launch launch = harness.Velto(*folder);
      if (traced) launch.env.push_back("VELTO_TRACE=" + (folder->path() / "trace.txt").string());
      auto ms = harness.Time(launch, kSignsIn);
      if (!ms) return errors::Fail(ms.error());
      (traced ? on_ms : off_ms).push_back(*ms);
    }
    sandbox.ClearRequests();
  }
  sandbox.ClearScripts();
  const double on_median = bench::Median(on_ms);
  const double off_median = bench::Median(off_ms);
  rows.push_back({"-",
                  "first run over " + protocol +
                      ", a 16 MiB page of repeated secrets, with the trace on beside off (median "
                      "of " +
                      std::to_string(kLargePageRuns) + ")",
                  "on " + Fixed(on_median, 1) + " ms, off " + Fixed(off_median, 1) +
                      " ms: " + Fixed(on_median / off_median, 2) + " x",
                  "-",
                  {}});
  return {};
}

// Target 5, first runs: one trusting by the system's store and one by SSL_CERT_FILE, each in
// a fresh folder, alternating which goes first.
[[nodiscard]] errors::Status CompareFirstRuns(Sandbox& sandbox, const bench::RunHarness& harness,
                                              const std::string& protocol, std::vector<Row>& rows) {
  std::vector<double> system_ms, file_ms;
  for (int i = 0; i < kStoreRuns; ++i) {
    for (int turn = 0; turn < 2; ++turn) {
      const Trust trust = (turn == 0) == (i % 2 == 0) ? Trust::kSystem : Trust::kCertFile;
      auto folder = harness.NewFolder(trust);
      if (!folder) return errors::Fail(folder.error());
      auto ms = harness.Time(harness.Velto(*folder, trust), kSignsIn);
      if (!ms) return errors::Fail(ms.error());
      (trust == Trust::kSystem ? system_ms : file_ms).push_back(*ms);
    }
    sandbox.ClearRequests();
  }
  AddRatioRow("5", "first run over " + protocol + ", system store beside SSL_CERT_FILE",
              "system store,SSL_CERT_FILE", system_ms, file_ms, " ms", 1, kSystemFirstRunBound,
              rows);
  return {};
}

// Target 5, session runs: velto and curl, both with the system's store, alternating.
[[nodiscard]] errors::Status CompareSystemSessions(Sandbox& sandbox,
                                                   const bench::RunHarness& harness,
                                                   const std::string& protocol,
                                                   std::vector<Row>& rows) {
  auto folder = harness.NewFolder(Trust::kSystem);
  if (!folder) return errors::Fail(folder.error());
  sandbox.ClearRequests();
  if (auto run = harness.Time(harness.Velto(*folder, Trust::kSystem), kSignsIn); !run) {
    return errors::Fail(run.error());
  }
  const auto activities = sandbox.RequestsTo("connectapi", kActivitiesPath);
  if (activities.empty()) return errors::Fail(errors::New("the first run fetched no activities"));
  const bench::Launch velto = harness.Velto(*folder, Trust::kSystem);
  const bench::Launch curl = harness.Curl(*folder, activities.back(), Trust::kSystem);
  std::vector<double> velto_ms, curl_ms;
  for (int i = 0; i < kSystemSessionPairs; ++i) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool is_velto = (turn == 0) == (i % 2 == 0);
      auto ms = is_velto ? harness.Time(velto, kReuses) : harness.Time(curl);
      if (!ms) return errors::Fail(ms.error());
      (is_velto ? velto_ms : curl_ms).push_back(*ms);
    }
    sandbox.ClearRequests();
  }
  AddRatioRow("5",
              "session run over " + protocol +
                  ", system store, beside curl's default store: "
                  "wall time",
              "velto,curl", velto_ms, curl_ms, " ms", 1, kSystemSessionBound, rows);
  return {};
}

// Target 5 against `sandbox`, with its CA added to a copy of the system's store; a row saying
// why when that cannot be.
[[nodiscard]] errors::Status MeasureSystemStore(Sandbox& sandbox, const bench::RunHarness& harness,
                                                const velto::test_support::TempDir& work,
                                                const std::string& protocol,
                                                const std::optional<std::string>& no_mounts,
                                                std::vector<Row>& rows) {
  auto store = no_mounts ? errors::Result<bench::StoreWithCA>(errors::Fail(errors::New(*no_mounts)))
                         : bench::StoreWithCA::Mount(sandbox.CAFile(), work);
  if (!store) {
    const std::string why = store.error()->Error();
    std::cerr << "velto-bench-runs: the system-store runs over " << protocol
              << " are not measured: " << why << "\n";
    rows.push_back(
        {"5", "runs over " + protocol + " with the system store", "not measured: " + why, "-", {}});
    return {};
  }
  if (auto first = CompareFirstRuns(sandbox, harness, protocol, rows); !first) return first;
  return CompareSystemSessions(sandbox, harness, protocol, rows);
}

[[nodiscard]] errors::Result<bench::Tools> FindTools(int argc, char** argv) {
  bench::Tools tools{argc > 1 ? argv[1] : VELTO_BINARY, velto::test_support::FindInPath("curl"),
                     VELTO_SANDBOX_BINARY};
  if (tools.curl.empty()) {
    return errors::Fail(
        errors::New("curl must be on PATH (scripts/install-deps bench installs it)"));
  }
  return tools;
}

// Every figure against a sandbox held to `protocol`.
[[nodiscard]] errors::Status Measure(const Protocol& protocol, bench::Tools tools,
                                     const std::optional<std::string>& no_mounts,
                                     std::vector<Row>& rows) {
  std::unique_ptr<Sandbox> sandbox;
  try {
    velto::sandbox::Config config;
    config.http = protocol.versions;
    sandbox = std::make_unique<Sandbox>(config);
  } catch (const std::exception& error) {
    return errors::Fail(errors::New(std::string("the sandbox did not start: ") + error.what()));
  }
  std::optional<velto::test_support::TempDir> work;
  try {
    work.emplace("velto-bench");
  } catch (const std::exception& error) {
    return errors::Fail(errors::New(error.what()));
  }
  std::optional<velto::test_support::TempDir> store_work;
  try {
    store_work.emplace("velto-bench-store");
  } catch (const std::exception& error) {
    return errors::Fail(errors::New(error.what()));
  }
  const bench::RunHarness harness(*sandbox, tools, std::move(*work));
  auto session = CountConnections(*sandbox, harness, protocol.name, rows);
  if (!session) return errors::Fail(session.error());
  if (auto timed = TimeRuns(*sandbox, harness, protocol.name, rows); !timed) return timed;
  if (auto beside = CompareWithCurl(*sandbox, harness, *session, protocol.name, rows); !beside) {
    return beside;
  }
  if (auto memory = CompareMemory(tools, protocol, session->activities, rows); !memory) {
    return memory;
  }
  if (auto traced = TimeTrace(*sandbox, harness, *session, protocol.name, rows); !traced) {
    return traced;
  }
  if (auto page = TimeTraceOfALargePage(*sandbox, harness, protocol.name, rows); !page) {
    return page;
  }
  return MeasureSystemStore(*sandbox, harness, *store_work, protocol.name, no_mounts, rows);
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread: a mount namespace is private to a process that has only one.
  const std::optional<std::string> no_mounts = bench::EnterPrivateMounts();
  auto tools = FindTools(argc, argv);
  if (!tools) {
    std::cerr << "velto-bench-runs: " << tools.error()->Error() << "\n";
    return 1;
  }
  const Protocol protocols[] = {{HttpVersions::kOnlyHttp11, "HTTP/1.1", "1.1"},
                                {HttpVersions::kOnlyHttp2, "HTTP/2", "2"}};
  std::vector<Row> rows;
  for (const Protocol& protocol : protocols) {
    if (auto measured = Measure(protocol, *tools, no_mounts, rows); !measured) {
      std::cerr << "velto-bench-runs: " << protocol.name << ": " << measured.error()->Error()
                << "\n";
      return 1;
    }
  }
  for (const Row& row : rows) bench::PrintRow(std::cout, row);
  // The ratio targets again, one line each: "ratio: <figure>: <measured> (<target>): YES".
  for (const Row& row : rows) {
    if (row.target_group != "3" && row.target_group != "5") continue;
    const char* verdict = !row.met ? "not measured" : *row.met ? "YES" : "NO";
    std::cout << "ratio: " << row.figure << ": " << row.measured << " (" << row.target
              << "): " << verdict << "\n";
  }
  return 0;
}
