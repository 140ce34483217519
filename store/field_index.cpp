#include "store/field_index.h"

#include <cstring>

namespace vellumark::store {

std::uint32_t HashKey(const IndexKey& key) {
  constexpr std::uint64_t kMul = 0x9e3779b97f4a7c15ull;
  std::uint64_t h =
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.integer)) + key.text.size()) * kMul;
  const char* p = key.text.data();
  std::size_t n = key.text.size();
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  h ^= h >> 32;
  h *= kMul;
  return static_cast<std::uint32_t>(h >> 32);
}

FieldIndex::FieldIndex(KeyOf key_of, std::uint32_t count) : key_of_(std::move(key_of)) {
  std::size_t capacity = 16;
  while (capacity * 7 < static_cast<std::size_t>(count) * 10) capacity *= 2;
  slots_.resize(capacity);
  next_.reserve(count);
  // Building is bound by cache misses on the slot table. Hashing a group of keys first and
  // prefetching their home slots lets those misses overlap instead of queueing one by one.
  constexpr std::uint32_t kGroup = 16;
  std::uint32_t hashes[kGroup];
  std::size_t mask = slots_.size() - 1;
  for (std::uint32_t first = 0; first < count; first += kGroup) {
    std::uint32_t n = count - first < kGroup ? count - first : kGroup;
    for (std::uint32_t i = 0; i < n; ++i) {
      hashes[i] = HashKey(key_of_(first + i));
#if defined(__GNUC__)
      __builtin_prefetch(&slots_[hashes[i] & mask]);
#endif
    }
    for (std::uint32_t i = 0; i < n; ++i) Append(first + i, hashes[i]);
    mask = slots_.size() - 1;
  }
}

std::size_t FieldIndex::Probe(const IndexKey& key, std::uint32_t hash) const {
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.head == kNone) return i;
    if (slot.hash == hash && key_of_(slot.head) == key) return i;
  }
}

void FieldIndex::Grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.resize(old.size() * 2);
  std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.head == kNone) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].head != kNone) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void FieldIndex::Append(std::uint32_t position) { Append(position, HashKey(key_of_(position))); }

void FieldIndex::Append(std::uint32_t position, std::uint32_t hash) {
  next_.push_back(kNone);
  IndexKey key = key_of_(position);
  std::size_t i = Probe(key, hash);
  Slot& slot = slots_[i];
  if (slot.head != kNone) {
    next_[slot.tail] = position;
    slot.tail = position;
    return;
  }
  slot = {hash, position, position};
  if (++used_ * 10 > slots_.size() * 7) Grow();
}

void FieldIndex::Remove(std::uint32_t position) {
  IndexKey key = key_of_(position);
  std::size_t i = Probe(key, HashKey(key));
  Slot& slot = slots_[i];
  if (slot.head == kNone) return;
  std::uint32_t prev = kNone;
  std::uint32_t at = slot.head;
  while (at != kNone && at != position) {
    prev = at;
    at = next_[at];
  }
  if (at == kNone) return;
  if (prev == kNone) {
    slot.head = next_[at];
  } else {
    next_[prev] = next_[at];
  }
  if (slot.tail == position) slot.tail = prev;
  next_[at] = kNone;
  if (slot.head == kNone) EraseSlot(i);
}

// Backward-shift deletion keeps every probe sequence unbroken without tombstones.
void FieldIndex::EraseSlot(std::size_t hole) {
  std::size_t mask = slots_.size() - 1;
  for (std::size_t j = (hole + 1) & mask; slots_[j].head != kNone; j = (j + 1) & mask) {
    std::size_t home = slots_[j].hash & mask;
    // Slot j may move into the hole only if its home does not lie cyclically in (hole, j].
    bool home_between = (hole <= j) ? (home > hole && home <= j) : (home > hole || home <= j);
    if (!home_between) {
      slots_[hole] = slots_[j];
      hole = j;
    }
  }
  slots_[hole] = Slot{};
  --used_;
}

void FieldIndex::Insert(std::uint32_t position) {
  IndexKey key = key_of_(position);
  std::uint32_t hash = HashKey(key);
  std::size_t i = Probe(key, hash);
  Slot& slot = slots_[i];
  if (slot.head == kNone) {
    slot = {hash, position, position};
    next_[position] = kNone;
    if (++used_ * 10 > slots_.size() * 7) Grow();
    return;
  }
  if (position < slot.head) {
    next_[position] = slot.head;
    slot.head = position;
    return;
  }
  std::uint32_t at = slot.head;
  while (next_[at] != kNone && next_[at] < position) at = next_[at];
  next_[position] = next_[at];
  next_[at] = position;
  if (slot.tail == at) slot.tail = position;
}

std::uint32_t FieldIndex::FindFrom(const IndexKey& key, std::uint32_t from) const {
  const Slot& slot = slots_[Probe(key, HashKey(key))];
  std::uint32_t at = slot.head;
  while (at != kNone && at < from) at = next_[at];
  return at;
}

}  // namespace vellumark::store
