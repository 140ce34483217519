#pragma once
// An equality index over one field: an open-addressing table of (hash, record position) pairs, one
// per record, with linear probing. Keys are never kept in memory; a probe whose hash matches reads
// the record to compare, so the index costs about ten bytes per record whatever the key's length.
// Records with equal keys all sit in one probe run, so a find looks at the whole run and takes the
// first position in table order.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace vellumark::store {

// A field value as the index sees it: the integer for integer fields, the bytes for text fields.
struct IndexKey {
  std::int32_t integer = 0;
  std::string_view text;
  bool operator==(const IndexKey&) const = default;
};

std::uint32_t HashKey(const IndexKey& key);

class FieldIndex {
 public:
  static constexpr std::uint32_t kNone = 0xffffffffu;
  // Reads the indexed field of the record at a position. The text it returns may live only until
  // the next call; the index never holds two at once.
  using KeyOf = std::function<IndexKey(std::uint32_t position)>;

  // Called with the bytes of a slot table before it is allocated, so that an owner with a memory
  // limit can refuse by throwing std::bad_alloc.
  using BeforeAllocating = std::function<void(std::size_t bytes)>;

  // `key_of` must stay valid while the index lives. The index starts covering `count` records.
  FieldIndex(KeyOf key_of, BeforeAllocating before_allocating, std::uint32_t count);

  // The bytes of the slot table an index of `count` records starts with.
  static std::size_t BytesFor(std::uint32_t count);

  // The record at `position`, one past the last, was appended.
  void Append(std::uint32_t position);
  // Call before the record at `position` changes its key (Remove), and after (Insert).
  void Remove(std::uint32_t position);
  void Insert(std::uint32_t position) { Append(position); }
  // The first position at or after `from` whose key equals `key`, or kNone.
  std::uint32_t FindFrom(const IndexKey& key, std::uint32_t from) const;

  std::size_t memory_bytes() const { return slots_.capacity() * sizeof(Slot); }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t position = kNone;  // kNone marks an empty slot
  };

  std::size_t Home(std::uint32_t hash) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * slots_.size()) >> 32);
  }
  std::size_t Next(std::size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }
  void Place(std::uint32_t hash, std::uint32_t position);
  void Resize(std::size_t capacity);

  KeyOf key_of_;
  BeforeAllocating before_allocating_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace vellumark::store
