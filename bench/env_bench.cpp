// Reading .env texts of 1,000, 10,000 and 100,000 lines with references, to show the time per
// file and how it grows with the length; and chains of 4,000 and 32,000 references, each line
// naming the one before, which a quadratic resolver would make sixty-four times slower.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/env_text.h"
#include "credentials/env_parser.h"

namespace {

void BM_ParseEnv(benchmark::State& state) {
  const auto env = velto::bench::MakeEnvText(static_cast<int>(state.range(0)));
  const auto checked = velto::credentials::ParseEnv(env.text);
  if (!checked) {
    state.SkipWithError(("reading failed: " + checked.error()->Error()).c_str());
    return;
  }
  if (checked->size() != env.keys || checked->at("SETTING_7") != "/srv/app/data/7") {
    state.SkipWithError("the variables read differ from the ones generated");
    return;
  }
  for ([[maybe_unused]] auto _ : state) {
    auto vars = velto::credentials::ParseEnv(env.text);
    benchmark::DoNotOptimize(vars);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * env.text.size()));
  state.counters["lines"] = static_cast<double>(state.range(0));
}

void BM_ParseEnvChain(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const auto env = velto::bench::MakeChainedEnvText(lines);
  const auto checked = velto::credentials::ParseEnv(env.text);
  if (!checked || checked->size() != env.keys ||
      checked->at("LINK_" + std::to_string(lines - 1)) != "end") {
    state.SkipWithError("the chain did not resolve to its first value");
    return;
  }
  for ([[maybe_unused]] auto _ : state) {
    auto vars = velto::credentials::ParseEnv(env.text);
    benchmark::DoNotOptimize(vars);
  }
  state.counters["lines"] = static_cast<double>(lines);
}

}  // namespace

BENCHMARK(BM_ParseEnv)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->Complexity(benchmark::oN);

BENCHMARK(BM_ParseEnvChain)->Arg(4000)->Arg(32000)->Unit(benchmark::kMillisecond)->Repetitions(5);
