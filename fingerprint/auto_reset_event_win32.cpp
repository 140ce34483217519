#include <windows.h>

#include "fingerprint/auto_reset_event.h"

namespace vellumark::fingerprint {

struct AutoResetEvent::State {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE woken = CONDITION_VARIABLE_INIT;
  bool signalled = false;
};

AutoResetEvent::AutoResetEvent() : state_(std::make_unique<State>()) { live_.fetch_add(1); }
AutoResetEvent::~AutoResetEvent() { live_.fetch_sub(1); }

void AutoResetEvent::Set() {
  AcquireSRWLockExclusive(&state_->lock);
  state_->signalled = true;
  ReleaseSRWLockExclusive(&state_->lock);
  WakeConditionVariable(&state_->woken);
}

bool AutoResetEvent::Wait() {
  AcquireSRWLockExclusive(&state_->lock);
  bool taken = true;
  while (!state_->signalled) {
    if (!SleepConditionVariableSRW(&state_->woken, &state_->lock, INFINITE, 0)) {
      taken = false;
      break;
    }
  }
  if (taken) state_->signalled = false;
  ReleaseSRWLockExclusive(&state_->lock);
  return taken;
}

}  // namespace vellumark::fingerprint
