#pragma once
// The list of views handed out by map view, so they can be released by address from any thread and
// all at once when their file is closed.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/system_calls.h"

namespace vellumark::fingerprint {

class ViewTable {
 public:
  static constexpr std::size_t kGrowth = 1000;

  ViewTable() : entries_(kGrowth) {}

  // Takes the first empty entry, growing the table when none is left.
  void Add(std::uint32_t handle_id, const std::byte* data, platform::UniqueView view);
  // Unmaps the live view handed out at `data`; false when there is none or unmapping failed.
  bool Release(const void* data);
  // Unmaps every view of the handle.
  void ReleaseAllOf(std::uint32_t handle_id);

  std::size_t Capacity() const;
  std::size_t LiveCount() const;

 private:
  struct Entry {
    std::uint32_t handle_id = 0;  // 0 marks an empty entry
    const std::byte* data = nullptr;
    platform::UniqueView view;
  };
  bool ReleaseEntry(Entry& entry);

  mutable std::mutex lock_;
  std::vector<Entry> entries_;
  std::size_t live_ = 0;
};

}  // namespace vellumark::fingerprint
