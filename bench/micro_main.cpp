// velto-bench-micro: the in-process benchmarks (JSON decoding, .env reading). Google
// Benchmark's own report goes to standard error; standard output gets the table rows of
// target 4 (table_row.h). Exit status 1 when a benchmark could not run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench/stats.h"
#include "bench/table_row.h"

namespace {

using velto::bench::Fixed;
using velto::bench::Median;
using velto::bench::Row;

// What the repetitions of one benchmark measured.
struct Measured {
  // Stays empty when no repetition succeeded, which main treats as a benchmark that did not run.
  std::vector<double> seconds;  // per iteration, one value per repetition
  std::vector<double> bytes_per_second;
  double peak_heap_bytes = 0;  // the largest over the repetitions
  // Each repetition overwrites these, so they end up holding the last one's values.
  std::map<std::string, double> counters;
  std::string error;
};

// Shows Google Benchmark's report and keeps the figures of every repetition.
class Collector : public benchmark::ConsoleReporter {
 public:
  // Passing only the tabular option leaves colour codes out of the report.
  Collector() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions the library also reports aggregates such as mean and standard deviation;
      // letting them in would distort the medians.
      if (run.run_type != Run::RT_Iteration) continue;
      // Built from function name and arguments only, leaving out suffixes such as "/repeats:5", so
      // the keys match those that main looks up, like "BM_ParseEnv/10000".
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      Measured& measured = measured_[name];
      // A failed repetition leaves its message but no figures; one message is enough for main to
      // reject the benchmark.
      if (run.error_occurred) {
        measured.error = run.error_message;
        continue;
      }
      // The time is per iteration in the benchmark's own unit; dividing by units per second gives
      // seconds: 12.5 ms / 1000 = 0.0125.
      measured.seconds.push_back(run.GetAdjustedRealTime() /
                                 benchmark::GetTimeUnitMultiplier(run.time_unit));
      for (const auto& [key, counter] : run.counters) measured.counters[key] = counter.value;
      // Must follow the copy of the counters above. The lookup inserts 0 for a missing counter, so
      // benchmarks that report no throughput or heap figure pass through here without an
      // exception.
      measured.bytes_per_second.push_back(measured.counters["bytes_per_second"]);
      measured.peak_heap_bytes =
          std::max(measured.peak_heap_bytes, measured.counters["peak_heap_bytes"]);
    }
  }

  const std::map<std::string, Measured>& measured() const { return measured_; }

 private:
  std::map<std::string, Measured> measured_;
};

constexpr double kMB = 1e6;

// Throughput and peak memory rows of one decoding benchmark.
void AddDecodeRows(const Measured& m, const std::string& how, std::vector<Row>& rows) {
  const double body = m.counters.at("body_bytes");
  const double rate = Median(m.bytes_per_second) / kMB;
  // A 25 MB peak for a 10 MB body gives 2.5, under the limit of 4. The verdicts compare the
  // unrounded values, not the printed ones.
  const double ratio = m.peak_heap_bytes / body;
  const std::string what = "decode 10,000 activities (" + Fixed(body / kMB, 1) + " MB), " + how;
  rows.push_back(
      {"4", what + ": throughput", Fixed(rate, 0) + " MB/s", ">= 150 MB/s", rate >= 150});
  rows.push_back({"4", what + ": peak heap",
                  Fixed(m.peak_heap_bytes / kMB, 1) + " MB = " + Fixed(ratio, 2) + " x body",
                  "< 4 x body", ratio < 4});
}

// The 10,000-line time and the growth over 1k, 10k and 100k lines.
void AddEnvRows(const std::map<std::string, Measured>& all, std::vector<Row>& rows) {
  // The order matters: ms and per_line_ns are indexed by position below, with 1 meaning 10,000
  // lines.
  const int sizes[] = {1000, 10000, 100000};
  std::vector<double> ms, per_line_ns;
  for (const int lines : sizes) {
    const double seconds = Median(all.at("BM_ParseEnv/" + std::to_string(lines)).seconds);
    ms.push_back(seconds * 1e3);
    per_line_ns.push_back(seconds * 1e9 / lines);
  }
  rows.push_back({"4", ".env of 10,000 lines with references", Fixed(ms[1], 2) + " ms", "< 10 ms",
                  ms[1] < 10});
  const auto [low, high] = std::minmax_element(per_line_ns.begin(), per_line_ns.end());
  // Slowest over fastest time per line, whichever sizes they belong to: 400, 500 and 700 ns give
  // 1.75, which passes.
  const double spread = *high / *low;
  rows.push_back({"4", ".env of 1k / 10k / 100k lines",
                  Fixed(ms[0], 3) + " / " + Fixed(ms[1], 2) + " / " + Fixed(ms[2], 1) + " ms (" +
                      Fixed(per_line_ns[0], 0) + " / " + Fixed(per_line_ns[1], 0) + " / " +
                      Fixed(per_line_ns[2], 0) + " ns per line)",
                  "linear: time per line within 2x", spread <= 2});

  const double chain_small = Median(all.at("BM_ParseEnvChain/4000").seconds);
  const double chain_large = Median(all.at("BM_ParseEnvChain/32000").seconds);
  // For 8 times the lines, linear work grows about 8 times and quadratic work 64 times, so a limit
  // of 16 leaves room for noise and still tells them apart. 2 ms and 18 ms give 9.
  const double growth = chain_large / chain_small;
  rows.push_back({"4", ".env chain of 4k / 32k references",
                  Fixed(chain_small * 1e3, 2) + " / " + Fixed(chain_large * 1e3, 2) + " ms (" +
                      Fixed(growth, 1) + " x for 8 x the lines)",
                  "linear: under 16 x (quadratic: 64 x)", growth < 16});
}

}  // namespace

int main(int argc, char** argv) {
  // Removes the library's own flags from argv, so whatever remains is unknown and ends the program
  // with status 2.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  Collector collector;
  // Both streams are redirected before the run, so that standard output carries nothing but the
  // rows.
  collector.SetOutputStream(&std::cerr);
  collector.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  const auto& all = collector.measured();
  // These are the names that the row functions fetch with at(), which throws on a missing key. A
  // new lookup there needs its name here too. A command-line filter that drops one of them makes
  // the program exit with 1.
  const char* needed[] = {"BM_DecodeInPieces",     "BM_DecodeWhole",     "BM_ParseEnv/1000",
                          "BM_ParseEnv/10000",     "BM_ParseEnv/100000", "BM_ParseEnvChain/4000",
                          "BM_ParseEnvChain/32000"};
  for (const char* name : needed) {
    const auto found = all.find(name);
    if (found == all.end() || !found->second.error.empty() || found->second.seconds.empty()) {
      std::cerr << "velto-bench-micro: " << name << " did not run"
                << (found == all.end() ? "" : ": " + found->second.error) << "\n";
      return 1;
    }
  }
  std::vector<Row> rows;
  AddDecodeRows(all.at("BM_DecodeInPieces"), "16 KB pieces", rows);
  AddDecodeRows(all.at("BM_DecodeWhole"), "DecodeWhole", rows);
  AddEnvRows(all, rows);
  for (const Row& row : rows) velto::bench::PrintRow(std::cout, row);
  // A row that misses its target does not change the exit status; the verdict is carried by the
  // row alone.
  return 0;
}
