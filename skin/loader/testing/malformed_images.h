#pragma once
// Damages to a well-formed DLL image, each of which must make the load fail and leave nothing
// allocated. The same table serves the native tests (on built images) and the tests under Wine (on
// libraries built by the toolchain). The image must have relocations, imports, thread-local-storage
// callbacks and an entry point.

#include <cstdint>
#include <span>
#include <vector>

namespace vellumark::skin::testing {

struct MalformedImage {
  const char* what;
  // True when the checks before any reservation catch it; otherwise the block is reserved and then
  // released again.
  bool refused_before_reserving;
  void (*damage)(std::vector<std::uint8_t>& image);
};

std::span<const MalformedImage> MalformedImages();

}  // namespace vellumark::skin::testing
