#pragma once
// An auto-reset event: Set lets exactly one Wait through; two Sets that meet no Wait in between
// count as one. Natively a flag under std::mutex; on Windows a flag under a slim reader/writer lock
// with a condition variable, which Wine keeps inside the process where its kernel events would cost
// a round trip to the server on every signal.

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
  struct State;
  static inline std::atomic<std::size_t> live_{0};
  std::unique_ptr<State> state_;
};

}  // namespace vellumark::fingerprint
