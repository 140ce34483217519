#pragma once
// Record bytes of a table in large blocks: one allocation per megabyte instead of one per field,
// so a million records cost little more than their bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "store/byte_io.h"

namespace vellumark::store {

class RecordArena {
 public:
  using Ref = std::uint64_t;  // block number in the high half, offset in the low half

  Ref Add(std::span<const std::uint8_t> record);
  std::span<const std::uint8_t> Get(Ref ref) const;  // inline: scans read every record
  // Where the record's bytes lie, reading none of them: for prefetches ahead of a scan.
  const std::uint8_t* Place(Ref ref) const {
    ref &= kRefMask;
    return blocks_[static_cast<std::size_t>(ref >> 32)].bytes.get() + (ref & 0xffffffffu);
  }
  // The record's bytes are no longer needed; they are reclaimed by the next Repack.
  void Release(Ref ref);
  void Clear();

  std::uint64_t live_bytes() const { return live_bytes_; }
  bool WantsRepack() const;
  // Copies the records `refs` name into fresh blocks and rewrites `refs` to match. Bits of a ref
  // above `kRefMask` are the caller's and are kept.
  void Repack(std::vector<Ref>& refs);

  static constexpr Ref kRefMask = (Ref{1} << 62) - 1;

 private:
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    std::size_t used = 0;
  };

  std::vector<Block> blocks_;
  std::uint64_t live_bytes_ = 0;
  std::uint64_t dead_bytes_ = 0;
};

inline std::span<const std::uint8_t> RecordArena::Get(Ref ref) const {
  const std::uint8_t* p = Place(ref);
  std::uint64_t size = ReadCheckedVarint(p);
  return {p, static_cast<std::size_t>(size)};
}

}  // namespace vellumark::store
