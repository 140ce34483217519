/*
 * Replaces the program's global operator new and delete. Each allocation first asks ShouldFail,
 * which counts down the armed budget and refuses once it reaches zero, either once or for good,
 * tallying each refusal. A refused throwing new raises std::bad_alloc, and a refused nothrow new
 * returns null.
 */
#include "store/tests/failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace vellumark::testing {
namespace {

// -1: not armed. Otherwise the number of allocations still allowed before the failure.
std::atomic<std::int64_t> g_allowed{-1};
std::atomic<bool> g_persist{false};
std::atomic<std::int64_t> g_refused{0};

// With skip 2, two calls step the budget 2→1→0 and pass, and the third is refused; without persist
// it also disarms, so the fourth passes.
bool ShouldFail() {
  std::int64_t allowed = g_allowed.load(std::memory_order_relaxed);
  if (allowed < 0) return false;
  if (allowed > 0) {
    g_allowed.store(allowed - 1, std::memory_order_relaxed);
    return false;
  }
  if (!g_persist.load(std::memory_order_relaxed)) g_allowed.store(-1, std::memory_order_relaxed);
  g_refused.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void* Allocate(std::size_t size) {
  if (ShouldFail()) return nullptr;
  // A zero size becomes 1 because malloc(0) may return null, which would read as a refusal.
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void FailAllocationsAfter(std::int64_t skip, bool persist) {
  g_refused.store(0);
  g_persist.store(persist);
  // The budget is stored last, so the failure is armed only after the tally and mode are set.
  g_allowed.store(skip);
}

void StopFailingAllocations() { g_allowed.store(-1); }

std::int64_t RefusedAllocations() { return g_refused.load(); }

}  // namespace vellumark::testing

void* operator new(std::size_t size) {
  void* p = vellumark::testing::Allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return vellumark::testing::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return vellumark::testing::Allocate(size);
}
// All blocks come from malloc, so every delete form frees them.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
