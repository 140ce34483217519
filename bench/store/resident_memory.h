#pragma once
// How much memory the process holds in RAM, for the memory-per-record figure.

#include <cstdint>

namespace vellumark::bench {

struct ResidentMemory {
  std::uint64_t resident_bytes = 0;  // all resident bytes (the working set on Windows)
  std::uint64_t private_bytes = 0;   // resident bytes not backed by a file, mostly heap; 0 on Windows
};

// Zero when the system does not say.
ResidentMemory ReadResidentMemory();

}  // namespace vellumark::bench
