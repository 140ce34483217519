#pragma once
// System calls that pass through to the platform's while counting what is live, failing on request
// and, for the scheduling tests, sleeping a random moment before views are mapped and unmapped.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>

#include "platform/system_calls.h"

namespace vellumark::fingerprint::testing {

class InstrumentedCalls final : public platform::SystemCalls {
 public:
  platform::SystemHandle OpenFile(std::string_view path, const platform::OpenRequest& request) override {
    if (refuse_opens.load()) return platform::kNoHandle;
    const platform::SystemHandle file = real_.OpenFile(path, request);
    if (file != platform::kNoHandle) ++open_files;
    return file;
  }
  void CloseFile(platform::SystemHandle file) override {
    --open_files;
    real_.CloseFile(file);
  }
  std::optional<std::int64_t> FileSize(platform::SystemHandle file) override { return real_.FileSize(file); }
  std::optional<std::size_t> ReadAt(platform::SystemHandle file, std::uint64_t offset,
                                    std::span<std::byte> into) override {
    if (reads_before_failure.fetch_sub(1) == 0) return std::nullopt;
    return real_.ReadAt(file, offset, into);
  }
  platform::SystemHandle CreateMapping(platform::SystemHandle file, bool writable) override {
    const platform::SystemHandle mapping = real_.CreateMapping(file, writable);
    if (mapping != platform::kNoHandle) ++live_mappings;
    return mapping;
  }
  void CloseMapping(platform::SystemHandle mapping) override {
    --live_mappings;
    real_.CloseMapping(mapping);
  }
  void* MapView(platform::SystemHandle mapping, bool writable, std::uint64_t offset, std::size_t length,
                bool prefault) override {
    MaybeDelay();
    if (maps_before_failure.fetch_sub(1) == 0) return nullptr;
    void* view = real_.MapView(mapping, writable, offset, length, prefault);
    if (view != nullptr) {
      ++views_mapped;
      ++live_views;
    }
    return view;
  }
  bool UnmapView(void* base, std::size_t length) override {
    MaybeDelay();
    const bool unmapped = real_.UnmapView(base, length);
    if (unmapped) --live_views;
    return unmapped;
  }
  std::uint32_t AllocationGranularity() override { return real_.AllocationGranularity(); }
  std::optional<std::int64_t> QuerySize(std::string_view path) override { return real_.QuerySize(path); }

  std::atomic<int> open_files{0};
  std::atomic<int> live_mappings{0};
  std::atomic<int> live_views{0};
  std::atomic<int> views_mapped{0};
  // Every open fails, as for a file another program holds without sharing.
  std::atomic<bool> refuse_opens{false};
  // MapView fails once this many calls have succeeded; far away by default.
  std::atomic<std::int64_t> maps_before_failure{INT64_MAX};
  // ReadAt fails once this many calls have succeeded; far away by default.
  std::atomic<std::int64_t> reads_before_failure{INT64_MAX};
  // Up to this many microseconds of sleep before each map and unmap.
  std::atomic<int> max_delay_us{0};

 private:
  void MaybeDelay() {
    const int limit = max_delay_us.load();
    if (limit <= 0) return;
    int delay;
    {
      std::lock_guard guard(random_lock_);
      delay = static_cast<int>(random_() % static_cast<unsigned>(limit + 1));
    }
    if (delay > 0) std::this_thread::sleep_for(std::chrono::microseconds(delay));
  }

  platform::SystemCalls& real_ = platform::PlatformSystemCalls();
  std::mutex random_lock_;
  std::mt19937 random_{12345};
};

}  // namespace vellumark::fingerprint::testing
