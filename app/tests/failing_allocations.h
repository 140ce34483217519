#pragma once
// Makes the large allocations of one thread fail for a scope, as when memory has run out, so a test
// can reach the code that handles a failed allocation where the program makes it. Every allocation
// of a test program that links failing_allocations.cpp goes through its operator new.

#include <cstddef>

namespace vellumark::app::testing_support {

class AllocationsFail {
 public:
  // From now on, allocations of `from_bytes` or more on this thread throw std::bad_alloc.
  explicit AllocationsFail(std::size_t from_bytes);
  ~AllocationsFail();
  AllocationsFail(const AllocationsFail&) = delete;
  AllocationsFail& operator=(const AllocationsFail&) = delete;
};

}  // namespace vellumark::app::testing_support
