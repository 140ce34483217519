/*
 * Blocks and wakes threads on Windows with an SRW lock and a condition variable guarding the
 * shared `signalled_` flag. Set stores the flag under the lock and wakes one sleeper after
 * releasing it. Wait first tries the spin, then sleeps until it can swap the flag from true to
 * false.
 */
#include <windows.h>

#include "fingerprint/auto_reset_event.h"

namespace vellumark::fingerprint {

struct AutoResetEvent::State {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE woken = CONDITION_VARIABLE_INIT;
};

AutoResetEvent::AutoResetEvent() : state_(std::make_unique<State>()) { live_.fetch_add(1); }
AutoResetEvent::~AutoResetEvent() { live_.fetch_sub(1); }

void AutoResetEvent::Set() {
  // Set under the lock, so a waiter that checked the flag under it is already waiting.
  AcquireSRWLockExclusive(&state_->lock);
  signalled_.store(true, std::memory_order_release);
  ReleaseSRWLockExclusive(&state_->lock);
  WakeConditionVariable(&state_->woken);
}

bool AutoResetEvent::Wait() {
  if (TakeWithinSpin()) return true;
  AcquireSRWLockExclusive(&state_->lock);
  bool taken = true;
  while (!signalled_.exchange(false, std::memory_order_acquire)) {
    // With INFINITE there is no timeout, so a false result is a failure; Wait then returns false
    // without taking the event.
    if (!SleepConditionVariableSRW(&state_->woken, &state_->lock, INFINITE, 0)) {
      taken = false;
      break;
    }
  }
  ReleaseSRWLockExclusive(&state_->lock);
  return taken;
}

}  // namespace vellumark::fingerprint
