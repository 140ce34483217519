#include <condition_variable>
#include <mutex>

#include "fingerprint/auto_reset_event.h"

namespace vellumark::fingerprint {

struct AutoResetEvent::State {
  std::mutex mutex;
  std::condition_variable woken;
};

AutoResetEvent::AutoResetEvent() : state_(std::make_unique<State>()) { live_.fetch_add(1); }
AutoResetEvent::~AutoResetEvent() { live_.fetch_sub(1); }

void AutoResetEvent::Set() {
  {
    // Set under the lock, so a waiter that checked the flag under it is already waiting.
    std::lock_guard guard(state_->mutex);
    signalled_.store(true, std::memory_order_release);
  }
  state_->woken.notify_one();
}

bool AutoResetEvent::Wait() {
  if (TakeWithinSpin()) return true;
  std::unique_lock lock(state_->mutex);
  while (!signalled_.exchange(false, std::memory_order_acquire)) state_->woken.wait(lock);
  return true;
}

}  // namespace vellumark::fingerprint
