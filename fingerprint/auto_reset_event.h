#pragma once
// An auto-reset event: Set lets exactly one Wait through; two Sets that meet no Wait in between
// count as one. Natively the blocking part is std::mutex with a condition variable; on Windows a
// slim reader/writer lock with a condition variable, which Wine keeps inside the process where its
// kernel events would cost a round trip to the server on every signal.

#include <atomic>
#include <cstddef>
#include <memory>

namespace vellumark::fingerprint {

class AutoResetEvent {
 public:
  AutoResetEvent();
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;
  ~AutoResetEvent();

  void Set();
  // Blocks until the event is set and resets it. True once the event was taken.
  bool Wait();

  // Events alive in the process, so tests can see that none is left behind.
  static std::size_t LiveCount() { return live_.load(); }

 private:
  // Waits a short while without sleeping: the hand-offs of the whole-file digest mostly come within
  // microseconds, while waking a sleeping thread on an idle processor can cost tens of them.
  bool TakeWithinSpin();

  struct State;
  static inline std::atomic<std::size_t> live_{0};
  std::atomic<bool> signalled_{false};
  std::unique_ptr<State> state_;
};

}  // namespace vellumark::fingerprint
