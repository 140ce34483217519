#include "fingerprint/auto_reset_event.h"

#include <chrono>
#include <thread>

namespace vellumark::fingerprint {

bool AutoResetEvent::TakeWithinSpin() {
  // Long enough to cover the digest of one small view, short enough not to matter when it fails.
  constexpr auto kSpinTime = std::chrono::microseconds(200);
  const auto deadline = std::chrono::steady_clock::now() + kSpinTime;
  do {
    if (signalled_.load(std::memory_order_relaxed) && signalled_.exchange(false, std::memory_order_acquire)) {
      return true;
    }
    // Yielding instead of busy waiting lets the thread that will set the event run on this processor.
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

}  // namespace vellumark::fingerprint
