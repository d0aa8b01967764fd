// Heap accounting for the micro benchmarks. A program that links heap_tracker.cpp has its
// global operator new and delete replaced by versions that keep the bytes in use and their
// peak (as malloc_usable_size counts them).
//
//   HeapScope scope;                  // the peak starts again from what is in use now
//   auto list = Decode(body);         // input made before the scope does not count
//   scope.PeakBytes();                // everything the decoding held at its peak, result too
//
// One scope at a time: a new scope restarts the peak.
#pragma once

#include <cstdint>

namespace velto::bench {

class HeapScope {
 public:
  HeapScope();
  HeapScope(const HeapScope&) = delete;
  HeapScope& operator=(const HeapScope&) = delete;

  // The largest number of heap bytes in use since construction, above what was in use then.
  std::int64_t PeakBytes() const;

 private:
  std::int64_t start_;
};

}  // namespace velto::bench
