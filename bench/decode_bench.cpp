// Decoding a large activity list into records: streamed in 16 KB pieces as a response body
// arrives, and whole. Both report bytes per second and, from one more decoding after the timed
// ones, the peak heap it needed; the body size goes along so that the two can be compared.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/activity_list.h"
#include "bench/heap_tracker.h"
#include "platform/json/decode.h"
#include "types/activity.h"

namespace {

namespace json = velto::platform::json;
using Activities = std::vector<velto::types::Activity>;

constexpr int kActivities = 10000;
constexpr std::size_t kPiece = std::size_t{16} * 1024;

// Made once, before any measured run, so that it never counts towards a run's memory.
const std::string& Body() {
  static const std::string body = velto::bench::ActivityListJSON(kActivities);
  return body;
}

velto::errors::Result<Activities> DecodeInPieces(std::string_view body) {
  json::FirstValueDecoder<Activities> decoder;
  for (std::size_t at = 0; at < body.size(); at += kPiece) {
    if (!decoder.Write(body.substr(at, kPiece))) break;
  }
  return decoder.Finish();
}

// False, after skipping the benchmark with the reason, unless `result` is the whole list.
bool Check(benchmark::State& state, const velto::errors::Result<Activities>& result) {
  if (!result) {
    state.SkipWithError(("decoding failed: " + result.error()->Error()).c_str());
    return false;
  }
  const bool whole = result->size() == kActivities &&
                     result->back().ActivityName == velto::bench::ActivityName(kActivities - 1) &&
                     result->front().ActivityType.TypeKey == "running";
  if (!whole) state.SkipWithError("the decoded list differs from the generated one");
  return whole;
}

template <class Decode>
void RunDecode(benchmark::State& state, Decode decode) {
  const std::string& body = Body();
  if (!Check(state, decode(body))) return;
  for ([[maybe_unused]] auto _ : state) {
    auto result = decode(body);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
  state.counters["body_bytes"] = static_cast<double>(body.size());
  const velto::bench::HeapScope heap;
  {
    auto result = decode(body);
    benchmark::DoNotOptimize(result);
  }
  state.counters["peak_heap_bytes"] = static_cast<double>(heap.PeakBytes());
}

void BM_DecodeInPieces(benchmark::State& state) { RunDecode(state, DecodeInPieces); }

void BM_DecodeWhole(benchmark::State& state) {
  RunDecode(state, [](std::string_view body) { return json::DecodeWhole<Activities>(body); });
}

}  // namespace

BENCHMARK(BM_DecodeInPieces)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_DecodeWhole)->Unit(benchmark::kMillisecond)->Repetitions(5);
