#pragma once
// One DLL image with a bit of everything the loader handles: relocations over several pages, imports
// by name and by ordinal from two libraries, exports by name and by ordinal only, two
// thread-local-storage callbacks and an entry point. Tests damage it; the fuzzer starts from it.

#include <cstdint>

#include "skin/loader/testing/image_builder.h"

namespace vellumark::skin::testing {

struct WellFormedDll {
  BuiltImage image;
  std::uint32_t image_base = 0;
  std::uint32_t entry_point = 0;          // RVA
  std::uint32_t tls_callbacks[2] = {};    // RVAs
  std::uint32_t relocated_slots[2] = {};  // RVAs of address slots on different pages
  std::uint32_t slot_targets[2] = {};     // the RVAs they point to
};

WellFormedDll BuildWellFormedDll();

}  // namespace vellumark::skin::testing
