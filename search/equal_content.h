#pragma once
// Splits files of one size into groups whose bytes are all equal. Each file is opened and read once
// when the files of the size fit in memory together; otherwise their first and last blocks sort
// them first, and only files alike there are compared block by block. Either way two files agree
// only when every byte does.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/system_calls.h"

namespace vellumark::search {

struct EqualContent {
  std::vector<std::vector<std::size_t>> groups;  // two or more files each, in the order given
  int unreadable = 0;                            // files that could not be opened or read
};

// Keeps its buffers from one size to the next; one per thread.
class EqualContentSplitter {
 public:
  explicit EqualContentSplitter(platform::SystemCalls& calls);

  // `members` index `files`, in walk order, all of them `size` bytes long when sized (more than 0).
  // Groups come out in the order of their first file. A file whose length changed since it was
  // sized is no copy of a file of that size and is left out.
  EqualContent Split(std::span<const std::string> files, std::span<const std::size_t> members,
                     std::uint64_t size);

 private:
  EqualContent SplitHeld(std::span<const std::string> files, std::span<const std::size_t> members,
                         std::size_t size);
  EqualContent SplitStreamed(std::span<const std::string> files, std::span<const std::size_t> members,
                             std::uint64_t size);

  platform::SystemCalls& calls_;
  std::vector<std::byte> held_;  // the files of one size side by side
  std::vector<std::byte> first_block_;
  std::vector<std::byte> second_block_;
};

}  // namespace vellumark::search
