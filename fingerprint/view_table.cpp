/*
 * Keeps mapped views in a vector guarded by one mutex, where handle id 0 marks a free slot and
 * live_ counts the used ones. Add reuses the first free slot or grows the table by kGrowth;
 * Release finds an entry by address and ReleaseAllOf by handle, and both clear an entry only after
 * its view unmaps.
 */
#include "fingerprint/view_table.h"

namespace vellumark::fingerprint {

void ViewTable::Add(std::uint32_t handle_id, const std::byte* data, platform::UniqueView view) {
  std::lock_guard guard(lock_);
  std::size_t index = 0;
  while (index < entries_.size() && entries_[index].handle_id != 0) ++index;
  // With no free slot, the table grows by 1000 and index is left on the first new entry.
  if (index == entries_.size()) entries_.resize(entries_.size() + kGrowth);
  entries_[index] = Entry{handle_id, data, std::move(view)};
  ++live_;
}

bool ViewTable::ReleaseEntry(Entry& entry) {
  // When unmapping fails the entry stays as it is and still counts as live.
  if (!entry.view.Unmap()) return false;
  entry = Entry{};
  --live_;
  return true;
}

bool ViewTable::Release(const void* data) {
  std::lock_guard guard(lock_);
  std::size_t seen = 0;
  // Stops once live_ used entries have been checked, so the empty tail is never walked.
  for (std::size_t i = 0; i < entries_.size() && seen < live_; ++i) {
    Entry& entry = entries_[i];
    if (entry.handle_id == 0) continue;
    ++seen;
    if (entry.data == data) return ReleaseEntry(entry);
  }
  return false;
}

void ViewTable::ReleaseAllOf(std::uint32_t handle_id) {
  std::lock_guard guard(lock_);
  for (Entry& entry : entries_) {
    // When live_ reaches 0, no used entry remains to be found.
    if (live_ == 0) break;
    if (entry.handle_id == handle_id) ReleaseEntry(entry);
  }
}

std::size_t ViewTable::Capacity() const {
  std::lock_guard guard(lock_);
  return entries_.size();
}

std::size_t ViewTable::LiveCount() const {
  std::lock_guard guard(lock_);
  return live_;
}

}  // namespace vellumark::fingerprint
