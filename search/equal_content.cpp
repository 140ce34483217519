#include "search/equal_content.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace vellumark::search {
namespace {

// The files of one size are read whole side by side while they take no more than this: a pair of
// 1 MB files fits, and a worker per core stays within a few megabytes on a 32-bit system.
constexpr std::size_t kHeldBytesLimit = 8u << 20;
// Large blocks keep the calls few; two of them stay within a core's cache for the compare.
constexpr std::size_t kCompareBlockBytes = 256u << 10;
// How much of each end of a file sorts files that are too many to hold.
constexpr std::size_t kEndBytes = 4096;
// Files longer than this are sorted by their two ends alone, not hashed whole.
constexpr std::size_t kHashedWholeBytes = 2 * kEndBytes;

// No access advice: most files are read in one call, and the advice would cost a call of its own.
platform::UniqueFile OpenForReading(platform::SystemCalls& calls, std::string_view path) {
  return platform::UniqueFile(
      &calls, calls.OpenFile(path, platform::OpenRequest{platform::FileAccess::kRead,
                                                         platform::FileCreation::kExistingOnly,
                                                         platform::FileSharing::kReadWrite, 0}));
}

std::string_view AsText(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Sorts files into buckets by a key that equal files share; files with different keys cannot be
// equal, while files with one key still need their bytes compared.
std::uint64_t KeyOf(std::span<const std::byte> bytes) {
  if (bytes.size() <= kHashedWholeBytes) return std::hash<std::string_view>{}(AsText(bytes));
  const std::uint64_t head = std::hash<std::string_view>{}(AsText(bytes.first(kEndBytes)));
  const std::uint64_t tail = std::hash<std::string_view>{}(AsText(bytes.last(kEndBytes)));
  return head * 0x9E3779B97F4A7C15ull ^ tail;
}

enum class Comparison { kSame, kDifferent, kFirstUnreadable, kSecondUnreadable };

// Block by block to the end of both files; a file that grew or shrank since it was sized differs
// from the other as soon as one of them ends first.
Comparison CompareContents(platform::SystemCalls& calls, std::string_view first, std::string_view second,
                           std::vector<std::byte>& first_block, std::vector<std::byte>& second_block) {
  const platform::UniqueFile a = OpenForReading(calls, first);
  if (!a) return Comparison::kFirstUnreadable;
  const platform::UniqueFile b = OpenForReading(calls, second);
  if (!b) return Comparison::kSecondUnreadable;
  for (std::uint64_t offset = 0;;) {
    const std::optional<std::size_t> got_a = platform::ReadFullyAt(calls, a.Get(), offset, first_block);
    if (!got_a) return Comparison::kFirstUnreadable;
    const std::optional<std::size_t> got_b = platform::ReadFullyAt(calls, b.Get(), offset, second_block);
    if (!got_b) return Comparison::kSecondUnreadable;
    if (*got_a != *got_b || std::memcmp(first_block.data(), second_block.data(), *got_a) != 0) {
      return Comparison::kDifferent;
    }
    if (*got_a < first_block.size()) return Comparison::kSame;
    offset += *got_a;
  }
}

void DropSingles(std::vector<std::vector<std::size_t>>& groups) {
  std::erase_if(groups, [](const std::vector<std::size_t>& group) { return group.size() < 2; });
}

}  // namespace

EqualContentSplitter::EqualContentSplitter(platform::SystemCalls& calls) : calls_(calls) {}

EqualContent EqualContentSplitter::Split(std::span<const std::string> files,
                                         std::span<const std::size_t> members, std::uint64_t size) {
  // One byte more than the size is read of each file, so one that grew is seen to have.
  if (size < kHeldBytesLimit && (size + 1) * members.size() <= kHeldBytesLimit) {
    return SplitHeld(files, members, static_cast<std::size_t>(size));
  }
  return SplitStreamed(files, members, size);
}

// Each file is read whole once; equal ones are found among those with the same key by comparing
// the bytes held, against the first file of each distinct content.
EqualContent EqualContentSplitter::SplitHeld(std::span<const std::string> files,
                                             std::span<const std::size_t> members, std::size_t size) {
  EqualContent result;
  const std::size_t stride = size + 1;
  if (held_.size() < stride * members.size()) held_.resize(stride * members.size());
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> groups_by_key;  // key -> group indexes
  std::vector<std::size_t> first_slot;                                        // per group
  std::size_t slots = 0;
  for (const std::size_t file : members) {
    const std::span<std::byte> slot = std::span(held_).subspan(slots * stride, stride);
    std::optional<std::size_t> got;
    if (const platform::UniqueFile open = OpenForReading(calls_, files[file])) {
      got = platform::ReadFullyAt(calls_, open.Get(), 0, slot);
    }
    if (!got) {
      ++result.unreadable;
      continue;
    }
    if (*got != size) continue;
    const std::span<const std::byte> bytes = slot.first(size);
    std::vector<std::size_t>& candidates = groups_by_key[KeyOf(bytes)];
    const auto same = std::find_if(candidates.begin(), candidates.end(), [&](std::size_t group) {
      return std::memcmp(held_.data() + first_slot[group] * stride, bytes.data(), size) == 0;
    });
    if (same != candidates.end()) {
      result.groups[*same].push_back(file);
      continue;  // its slot is free for the next file
    }
    candidates.push_back(result.groups.size());
    result.groups.push_back({file});
    first_slot.push_back(slots++);
  }
  DropSingles(result.groups);
  return result;
}

// Too many bytes to hold: the two ends of each file sort them, then each file is compared with the
// first file of each group found so far among those alike at both ends.
EqualContent EqualContentSplitter::SplitStreamed(std::span<const std::string> files,
                                                 std::span<const std::size_t> members, std::uint64_t size) {
  EqualContent result;
  first_block_.resize(kCompareBlockBytes);
  second_block_.resize(kCompareBlockBytes);
  const std::size_t end_bytes = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndBytes));
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> alike_at_ends;  // key -> files
  std::vector<std::uint64_t> keys;  // in the order first met, so groups come out in walk order
  for (const std::size_t file : members) {
    const std::span<std::byte> head = std::span(first_block_).first(end_bytes);
    const std::span<std::byte> tail = std::span(second_block_).first(end_bytes);
    std::optional<std::size_t> got_head, got_tail;
    if (const platform::UniqueFile open = OpenForReading(calls_, files[file])) {
      got_head = platform::ReadFullyAt(calls_, open.Get(), 0, head);
      if (got_head) got_tail = platform::ReadFullyAt(calls_, open.Get(), size - end_bytes, tail);
    }
    if (!got_head || !got_tail) {
      ++result.unreadable;
      continue;
    }
    if (*got_head != end_bytes || *got_tail != end_bytes) continue;  // shorter than it was sized
    const std::uint64_t key = KeyOf(head) * 31 + KeyOf(tail);
    std::vector<std::size_t>& alike = alike_at_ends[key];
    if (alike.empty()) keys.push_back(key);
    alike.push_back(file);
  }
  for (const std::uint64_t key : keys) {
    std::vector<std::vector<std::size_t>> groups;
    for (const std::size_t file : alike_at_ends[key]) {
      bool placed = false;
      for (std::size_t g = 0; g < groups.size() && !placed;) {
        const Comparison outcome =
            CompareContents(calls_, files[groups[g].front()], files[file], first_block_, second_block_);
        if (outcome == Comparison::kSame) {
          groups[g].push_back(file);
          placed = true;
        } else if (outcome == Comparison::kDifferent) {
          ++g;
        } else if (outcome == Comparison::kSecondUnreadable) {
          ++result.unreadable;
          placed = true;  // dropped: nothing can be said of its bytes
        } else {
          // The group's first file went unreadable since its ends were read: the next one stands
          // for the group, and this file is compared again.
          ++result.unreadable;
          groups[g].erase(groups[g].begin());
          if (groups[g].empty()) groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(g));
        }
      }
      // Its ends were read a moment ago, so it starts a group of its own.
      if (!placed) groups.push_back({file});
    }
    for (std::vector<std::size_t>& group : groups) result.groups.push_back(std::move(group));
  }
  // Groups of different ends come out key after key: put them in the order of their first file.
  std::sort(result.groups.begin(), result.groups.end(),
            [](const auto& a, const auto& b) { return a.front() < b.front(); });
  DropSingles(result.groups);
  return result;
}

}  // namespace vellumark::search
