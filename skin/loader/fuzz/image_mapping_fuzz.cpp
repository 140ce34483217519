// Maps arbitrary bytes as a DLL image with plain memory and made-up libraries, then looks up exports
// and frees it. Blocks come from the heap at their exact size and the input is read where libFuzzer
// put it, so the sanitizers catch any access outside the image or the block; besides, a refused image
// must leave nothing allocated and nothing may be called outside the block. Nothing of the image runs.
//
// Each input is mapped twice: as it is, and written over a well-formed image from an offset its first
// two bytes choose, so that damaged relocations, imports, exports and callbacks are reached at once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "skin/loader/memory_library.h"
#include "skin/loader/testing/fake_loader_platform.h"
#include "skin/loader/testing/well_formed_dll.h"

namespace {

namespace skin = vellumark::skin;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Answers names of odd length and defers the others to the platform.
std::uintptr_t Resolve(const char* library, const char* routine, void* user) {
  Check(library != nullptr && routine != nullptr && user != nullptr);
  return std::string_view(routine).size() % 2 == 1 ? 0x60000001 : 0;
}

void MapAndLookUp(std::span<const std::uint8_t> image, bool with_resolver) {
  skin::testing::FakeLoaderPlatform platform;
  platform.KnowEverything();
  platform.reserve_limit = std::size_t{8} << 20;
  int user = 0;
  auto library = skin::MemoryLibrary::Load(platform, image, with_resolver ? &Resolve : nullptr, &user);
  if (!library) {
    Check(platform.LiveBlocks() == 0);
  } else {
    Check(platform.LiveBlocks() == 1);
    for (const std::string_view name : {"First", "Second", "1", "2", "4", "SkinAttach", ""}) {
      const std::uintptr_t address = library->FindExport(name);
      Check(address == 0 || (address >= library->Handle() && address - library->Handle() < library->Size()));
    }
    library->EntryPoint();
    if (library->Free()) Check(platform.LiveBlocks() == 0);
  }
  Check(platform.calls_outside_blocks == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const skin::testing::WellFormedDll dll = skin::testing::BuildWellFormedDll();
  const bool with_resolver = size > 0 && (data[size - 1] & 1) != 0;
  MapAndLookUp(std::span<const std::uint8_t>(data, size), with_resolver);
  if (size >= 2) {
    std::vector<std::uint8_t> image = dll.image.bytes;
    const std::size_t offset = static_cast<std::size_t>(data[0] | data[1] << 8) % image.size();
    const std::size_t length = std::min(size - 2, image.size() - offset);
    std::copy(data + 2, data + 2 + length, image.begin() + static_cast<std::ptrdiff_t>(offset));
    MapAndLookUp(image, with_resolver);
  }
  return 0;
}
