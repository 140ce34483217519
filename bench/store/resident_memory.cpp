#include "resident_memory.h"

#ifdef _WIN32
#include <windows.h>
// psapi.h needs the types of windows.h first.
#include <psapi.h>
#else
#include <unistd.h>

#include <fstream>
#endif

namespace vellumark::bench {

#ifdef _WIN32

ResidentMemory ReadResidentMemory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  ResidentMemory memory;
  // Only the working set: Wine does not keep the private byte count current, and a figure that
  // stays put while the heap grows would mislead.
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) {
    memory.resident_bytes = counters.WorkingSetSize;
  }
  return memory;
}

#else

ResidentMemory ReadResidentMemory() {
  // statm counts pages: size resident shared text lib data dirty; shared pages are file-backed.
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0, shared = 0;
  ResidentMemory memory;
  if (statm >> size >> resident >> shared) {
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    memory.resident_bytes = resident * page;
    memory.private_bytes = (resident - shared) * page;
  }
  return memory;
}

#endif

}  // namespace vellumark::bench
