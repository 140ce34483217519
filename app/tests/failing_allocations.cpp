#include "tests/failing_allocations.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace vellumark::app::testing_support {
namespace {

// Read by every allocation of the program, from any thread.
std::atomic<DWORD> failing_thread{0};
std::atomic<std::size_t> fail_from_bytes{0};

}  // namespace

bool ShouldFail(std::size_t size);

AllocationsFail::AllocationsFail(std::size_t from_bytes) {
  fail_from_bytes = from_bytes;
  failing_thread = GetCurrentThreadId();
}

AllocationsFail::~AllocationsFail() { failing_thread = 0; }

bool ShouldFail(std::size_t size) {
  return failing_thread != 0 && failing_thread == GetCurrentThreadId() && size >= fail_from_bytes;
}

}  // namespace vellumark::app::testing_support

// Kept in a file of its own: the replaced operator delete, seen inline beside the calls of new, makes
// the compiler take its free() for a mismatch.
void* operator new(std::size_t size) {
  if (vellumark::app::testing_support::ShouldFail(size)) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
