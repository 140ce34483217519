// Damaged images are refused with nothing left allocated and nothing of theirs run; most are refused
// before anything is reserved.

#include <gtest/gtest.h>

#include "skin/loader/memory_library.h"
#include "skin/loader/testing/fake_loader_platform.h"
#include "skin/loader/testing/malformed_images.h"
#include "skin/loader/testing/well_formed_dll.h"

namespace vellumark::skin {
namespace {

TEST(MalformedImageTest, EachDamageIsRefusedWithNothingLeftAllocated) {
  const testing::WellFormedDll dll = testing::BuildWellFormedDll();
  {
    testing::FakeLoaderPlatform platform;
    platform.KnowEverything();
    EXPECT_NE(MemoryLibrary::Load(platform, dll.image.bytes), nullptr) << "the undamaged image loads";
  }
  for (const testing::MalformedImage& malformed : testing::MalformedImages()) {
    SCOPED_TRACE(malformed.what);
    std::vector<std::uint8_t> image = dll.image.bytes;
    malformed.damage(image);
    testing::FakeLoaderPlatform platform;
    platform.KnowEverything();
    EXPECT_EQ(MemoryLibrary::Load(platform, image), nullptr);
    EXPECT_EQ(platform.reserve_calls == 0, malformed.refused_before_reserving);
    EXPECT_EQ(platform.LiveBlocks(), 0u);
    EXPECT_TRUE(platform.calls.empty());
  }
}

}  // namespace
}  // namespace vellumark::skin
