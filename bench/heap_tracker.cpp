/*
 * Replaces the global allocation operators so that heap use can be measured. The operators go
 * through Allocate and Release, which keep two process-wide atomics: bytes in use and their peak.
 * HeapScope only reads the first and resets the second, so it sees allocations from all threads.
 * Direct malloc calls are not counted.
 */
#include "bench/heap_tracker.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace velto::bench {
namespace {

// Constant-initialized, so allocations made by other static initializers before main are counted
// correctly.
std::atomic<std::int64_t> in_use{0};
std::atomic<std::int64_t> peak{0};

void Count(void* block) {
  const auto size = static_cast<std::int64_t>(malloc_usable_size(block));
  const std::int64_t now = in_use.fetch_add(size, std::memory_order_relaxed) + size;
  std::int64_t seen = peak.load(std::memory_order_relaxed);
  // A failed exchange reloads `seen`, so the loop ends once this thread's value is stored or
  // another thread has stored one at least as large.
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
}

void* Allocate(std::size_t size, std::size_t alignment) {
  void* block = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    // Zero bytes are raised to one because operator new must not return null on success, while
    // malloc(0) may.
    block = std::malloc(size == 0 ? 1 : size);
  } else if (posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0) {
    block = nullptr;
  }
  if (block != nullptr) Count(block);
  return block;
}

void Release(void* block) {
  if (block == nullptr) return;
  // The size must be read before the block is freed, and equals what Count added, so the two
  // cancel out.
  in_use.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

// The member is set first, then the peak drops to it. With 1000 bytes in use at the start and a
// later peak of 1500, PeakBytes gives 500.
HeapScope::HeapScope() : start_(in_use.load()) { peak.store(start_); }

std::int64_t HeapScope::PeakBytes() const { return peak.load() - start_; }

}  // namespace velto::bench

namespace {

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* block = velto::bench::Allocate(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size, kPlain); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t align) {
  return AllocateOrThrow(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return AllocateOrThrow(size, static_cast<std::size_t>(align));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return velto::bench::Allocate(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return velto::bench::Allocate(size, kPlain);
}
// The delete forms can ignore size and alignment: Release asks the allocator for the size, and
// free accepts blocks from malloc and posix_memalign alike.
void operator delete(void* block) noexcept { velto::bench::Release(block); }
void operator delete[](void* block) noexcept { velto::bench::Release(block); }
void operator delete(void* block, std::size_t) noexcept { velto::bench::Release(block); }
void operator delete[](void* block, std::size_t) noexcept { velto::bench::Release(block); }
void operator delete(void* block, std::align_val_t) noexcept { velto::bench::Release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { velto::bench::Release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  velto::bench::Release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  velto::bench::Release(block);
}
