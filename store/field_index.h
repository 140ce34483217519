#pragma once
// An equality index over one field: an open-addressing table from each distinct value to the
// chain of record positions holding it, in table order. Keys are never copied; a probe compares
// by reading the record that heads the chain.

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
  using KeyOf = std::function<IndexKey(std::uint32_t position)>;

  // `key_of` reads the indexed field of the record at a position; it must stay valid while the
  // index lives. The index starts covering `count` records.
  FieldIndex(KeyOf key_of, std::uint32_t count);

  // The record at `position`, one past the last, was appended.
  void Append(std::uint32_t position);
  // Call before the record at `position` changes its key (Remove), and after (Insert).
  void Remove(std::uint32_t position);
  void Insert(std::uint32_t position);
  // The first position at or after `from` whose key equals `key`, or kNone.
  std::uint32_t FindFrom(const IndexKey& key, std::uint32_t from) const;

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t head = kNone;  // kNone marks an empty slot
    std::uint32_t tail = kNone;
  };

  void Append(std::uint32_t position, std::uint32_t hash);
  // The slot holding `key`, or the empty slot where it would go.
  std::size_t Probe(const IndexKey& key, std::uint32_t hash) const;
  void Grow();
  void EraseSlot(std::size_t index);

  KeyOf key_of_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> next_;  // next position with the same key, per position
  std::size_t used_ = 0;
};

}  // namespace vellumark::store
