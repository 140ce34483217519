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

namespace {

// Slots per record: above 0.8 full the probe runs grow long, below 0.67 the table wastes memory.
std::size_t CapacityFor(std::size_t count) { return count * 3 / 2 + 16; }

}  // namespace

std::size_t FieldIndex::BytesFor(std::uint32_t count) { return CapacityFor(count) * sizeof(Slot); }

FieldIndex::FieldIndex(KeyOf key_of, BeforeAllocating before_allocating, std::uint32_t count)
    : key_of_(std::move(key_of)), before_allocating_(std::move(before_allocating)) {
  slots_.resize(CapacityFor(count));
  // Building is bound by cache misses on the slot table. Hashing a group of keys first and
  // prefetching their home slots lets those misses overlap instead of queueing one by one.
  constexpr std::uint32_t kGroup = 16;
  std::uint32_t hashes[kGroup];
  for (std::uint32_t first = 0; first < count; first += kGroup) {
    std::uint32_t n = count - first < kGroup ? count - first : kGroup;
    for (std::uint32_t i = 0; i < n; ++i) {
      hashes[i] = HashKey(key_of_(first + i));
#if defined(__GNUC__)
      __builtin_prefetch(&slots_[Home(hashes[i])]);
#endif
    }
    for (std::uint32_t i = 0; i < n; ++i) Place(hashes[i], first + i);
  }
}

void FieldIndex::Place(std::uint32_t hash, std::uint32_t position) {
  if ((used_ + 1) * 5 > slots_.size() * 4) Resize(CapacityFor(used_ + 1));
  std::size_t i = Home(hash);
  while (slots_[i].position != kNone) i = Next(i);
  slots_[i] = {hash, position};
  ++used_;
}

void FieldIndex::Resize(std::size_t capacity) {
  before_allocating_(capacity * sizeof(Slot));
  std::vector<Slot> old(capacity);
  old.swap(slots_);
  used_ = 0;
  for (const Slot& slot : old) {
    if (slot.position == kNone) continue;
    std::size_t i = Home(slot.hash);
    while (slots_[i].position != kNone) i = Next(i);
    slots_[i] = slot;
    ++used_;
  }
}

void FieldIndex::Append(std::uint32_t position) { Place(HashKey(key_of_(position)), position); }

void FieldIndex::Remove(std::uint32_t position) {
  std::uint32_t hash = HashKey(key_of_(position));
  std::size_t hole = Home(hash);
  while (slots_[hole].position != position) {
    if (slots_[hole].position == kNone) return;
    hole = Next(hole);
  }
  // Backward-shift deletion keeps every probe run unbroken without tombstones: a later slot moves
  // into the hole unless its home lies cyclically in (hole, j].
  for (std::size_t j = Next(hole); slots_[j].position != kNone; j = Next(j)) {
    std::size_t home = Home(slots_[j].hash);
    bool home_between = (hole <= j) ? (home > hole && home <= j) : (home > hole || home <= j);
    if (!home_between) {
      slots_[hole] = slots_[j];
      hole = j;
    }
  }
  slots_[hole] = Slot{};
  --used_;
}

std::uint32_t FieldIndex::FindFrom(const IndexKey& key, std::uint32_t from) const {
  std::uint32_t hash = HashKey(key);
  std::uint32_t best = kNone;
  for (std::size_t i = Home(hash); slots_[i].position != kNone; i = Next(i)) {
    const Slot& slot = slots_[i];
    if (slot.hash == hash && slot.position >= from && slot.position < best && key_of_(slot.position) == key) {
      best = slot.position;
    }
  }
  return best;
}

}  // namespace vellumark::store
