#pragma once
// A global operator new for test programs that can be told to fail, so tests can run an operation
// out of memory at every allocation it makes. Linking this file replaces the program's allocator;
// until a failure is armed it only counts.

#include <cstdint>

namespace vellumark::testing {

// The `skip` allocations after this call succeed; after them, the next one fails with
// std::bad_alloc, and with `persist` every later one too, as when memory is exhausted.
void FailAllocationsAfter(std::int64_t skip, bool persist);
void StopFailingAllocations();
// Allocations refused since the last FailAllocationsAfter.
std::int64_t RefusedAllocations();

// Arms a failure for its lifetime, so an assertion that returns early cannot leave it armed.
class AllocationFailure {
 public:
  AllocationFailure(std::int64_t skip, bool persist) { FailAllocationsAfter(skip, persist); }
  ~AllocationFailure() { StopFailingAllocations(); }
  AllocationFailure(const AllocationFailure&) = delete;
  AllocationFailure& operator=(const AllocationFailure&) = delete;
};

}  // namespace vellumark::testing
