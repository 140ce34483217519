#pragma once
// An auto-reset event: Set lets exactly one Wait through; two Sets that meet no Wait in between
// count as one. A flag under a mutex, so it behaves the same natively and under Wine.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace vellumark::fingerprint {

class AutoResetEvent {
 public:
  AutoResetEvent() { live_.fetch_add(1); }
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;
  ~AutoResetEvent() { live_.fetch_sub(1); }

  void Set() {
    {
      std::lock_guard guard(mutex_);
      signalled_ = true;
    }
    woken_.notify_one();
  }
  // Blocks until the event is set and resets it. Always true: this wait cannot fail.
  bool Wait() {
    std::unique_lock lock(mutex_);
    woken_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
    return true;
  }

  // Events alive in the process, so tests can see that none is left behind.
  static std::size_t LiveCount() { return live_.load(); }

 private:
  static inline std::atomic<std::size_t> live_{0};
  std::mutex mutex_;
  std::condition_variable woken_;
  bool signalled_ = false;
};

}  // namespace vellumark::fingerprint
