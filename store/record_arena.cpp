/*
 * Appends each record as a varint length followed by its bytes into the last block, and opens a
 * new block when that one lacks room. A Ref stays valid until Clear or Repack. Release only moves
 * a record's size from the live count to the dead count. WantsRepack tells the owner when Repack
 * should copy the live records into fresh blocks.
 */
#include "store/record_arena.h"

#include <cstring>

#include "store/byte_io.h"

namespace vellumark::store {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

}  // namespace

RecordArena::Ref RecordArena::Add(std::span<const std::uint8_t> record) {
  std::uint8_t prefix[kMaxVarintBytes];
  std::size_t prefix_size = PutVarint(prefix, record.size());
  std::size_t need = prefix_size + record.size();
  // need includes the prefix: with 100 bytes left in the last block, a 99-byte record needing 100
  // fits, and a 100-byte record needing 101 opens a new block, leaving those 100 bytes unused.
  if (blocks_.empty() || blocks_.back().size - blocks_.back().used < need) {
    Block block;
    // A record larger than a block gets a block of exactly its own size.
    block.size = need > kBlockBytes ? need : kBlockBytes;
    block.bytes.reset(new std::uint8_t[block.size]);
    blocks_.push_back(std::move(block));
  }
  Block& block = blocks_.back();
  // Example: block index 2, offset 40 gives the ref (2 << 32) | 40.
  Ref ref = (static_cast<Ref>(blocks_.size() - 1) << 32) | block.used;
  std::memcpy(block.bytes.get() + block.used, prefix, prefix_size);
  if (!record.empty())
    std::memcpy(block.bytes.get() + block.used + prefix_size, record.data(), record.size());
  block.used += need;
  live_bytes_ += need;
  return ref;
}

void RecordArena::Release(Ref ref) {
  // Reads the size from the prefix still in the block, so the ref must not have been released
  // before.
  std::size_t size = Get(ref).size();
  std::size_t total = VarintSize(size) + size;
  live_bytes_ -= total;
  dead_bytes_ += total;
}

void RecordArena::Clear() {
  blocks_.clear();
  live_bytes_ = 0;
  dead_bytes_ = 0;
}

// Example: 5 MiB dead against 3 MiB live repacks; 5 MiB dead against 6 MiB live does not.
bool RecordArena::WantsRepack() const { return dead_bytes_ > 4 * kBlockBytes && dead_bytes_ > live_bytes_; }

void RecordArena::Repack(std::vector<Ref>& refs) {
  RecordArena fresh;
  for (Ref& ref : refs) {
    // Flag bits above kRefMask are taken off before Get and put back on the new ref.
    Ref flags = ref & ~kRefMask;
    ref = fresh.Add(Get(ref)) | flags;
  }
  *this = std::move(fresh);
}

}  // namespace vellumark::store
