#include <condition_variable>
#include <mutex>

#include "fingerprint/auto_reset_event.h"

namespace vellumark::fingerprint {

struct AutoResetEvent::State {
  std::mutex mutex;
  std::condition_variable woken;
  bool signalled = false;
};

AutoResetEvent::AutoResetEvent() : state_(std::make_unique<State>()) { live_.fetch_add(1); }
AutoResetEvent::~AutoResetEvent() { live_.fetch_sub(1); }

void AutoResetEvent::Set() {
  {
    std::lock_guard guard(state_->mutex);
    state_->signalled = true;
  }
  state_->woken.notify_one();
}

bool AutoResetEvent::Wait() {
  std::unique_lock lock(state_->mutex);
  state_->woken.wait(lock, [this] { return state_->signalled; });
  state_->signalled = false;
  return true;
}

}  // namespace vellumark::fingerprint
