// Finding exports: by name (letter case significant) and by ordinal (only for a text that is exactly
// a decimal number), the walk over consecutive names, and export tables that point outside the block.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "skin/loader/memory_library.h"
#include "skin/loader/testing/fake_loader_platform.h"
#include "skin/loader/testing/image_builder.h"
#include "skin/loader/testing/image_fields.h"

namespace vellumark::skin {
namespace {

using testing::ImageBuilder;

class ExportLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImageBuilder builder;
    attach = builder.AddCode({0xC3});
    detach = builder.AddCode({0xC3});
    hidden = builder.AddCode({0xC3});
    alpha = builder.AddCode({0xC3});
    // Ordinals 1 to 7 with 3 and 4 missing; 5 has no name.
    builder.AddExport("SkinAttach", 1, attach);
    builder.AddExport("SkinDetach", 2, detach);
    builder.AddExport("", 5, hidden);
    builder.AddExport("Alpha", 6, alpha);
    builder.AddExport("zeta", 7, alpha);
    image = builder.Build().bytes;
    library = MemoryLibrary::Load(platform, image);
    ASSERT_NE(library, nullptr);
    const testing::ImageFields fields(image);
    directory = reinterpret_cast<std::uint8_t*>(library->Handle()) + fields.DirectoryRva(0);
  }

  std::uint32_t DirectoryField(std::size_t offset) const {
    std::uint32_t value = 0;
    std::memcpy(&value, directory + offset, 4);
    return value;
  }
  std::uint8_t* At(std::uint32_t rva) const {
    return reinterpret_cast<std::uint8_t*>(library->Handle()) + rva;
  }
  void Put32(std::uint8_t* at, std::uint32_t value) const { std::memcpy(at, &value, 4); }
  std::uintptr_t Address(std::uint32_t rva) const { return library->Handle() + rva; }

  testing::FakeLoaderPlatform platform;
  std::vector<std::uint8_t> image;
  std::unique_ptr<MemoryLibrary> library;
  std::uint8_t* directory = nullptr;
  std::uint32_t attach = 0, detach = 0, hidden = 0, alpha = 0;
};

TEST_F(ExportLookupTest, NamesMatchByteForByteAndExactDecimalTextsAreOrdinals) {
  struct Case {
    const char* text;
    std::uint32_t rva;  // 0: not found
  };
  const Case cases[] = {
      {"SkinAttach", attach},
      {"SkinDetach", detach},
      {"Alpha", alpha},
      {"zeta", alpha},
      {"skinattach", 0},
      {"SKINDETACH", 0},
      {"Zeta", 0},
      {"SkinAttac", 0},
      {"SkinAttachX", 0},
      {"", 0},
      {"1", attach},
      {"2", detach},
      {"5", hidden},
      {"6", alpha},
      {"3", 0},  // inside the range, no routine
      {"8", 0},  // past the last ordinal
      {"0", 0},  // below Base
      {"-1", 0},
      {"01", 0},  // not written as the number is: a name, and no export has it
      {"1a", 0},
      {" 1", 0},
      {"+1", 0},
      {"4294967297", 0},  // 2^32 + 1 is no 32-bit number: a name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(library->FindExport(c.text), c.rva == 0 ? 0 : Address(c.rva));
  }
}

TEST_F(ExportLookupTest, NamesAreReadAsOneRunFromTheFirstNamePointer) {
  // Only the first entry of the name-pointer table is read: the others may say anything.
  const std::uint32_t names = DirectoryField(32);
  for (int i = 1; i < 4; ++i) Put32(At(names + 4 * i), 0xFFFFFFF0);
  EXPECT_EQ(library->FindExport("SkinDetach"), Address(detach));
  EXPECT_EQ(library->FindExport("zeta"), Address(alpha));

  // A name whose ordinal index lies past the function table is skipped; the walk goes on.
  const std::uint32_t name_ordinals = DirectoryField(36);
  const std::uint16_t past_the_table = 0x40;
  std::memcpy(At(name_ordinals), &past_the_table, 2);  // "Alpha", first in byte order
  EXPECT_EQ(library->FindExport("Alpha"), 0u);
  EXPECT_EQ(library->FindExport("SkinAttach"), Address(attach));
}

TEST_F(ExportLookupTest, TablesPointingOutsideTheBlockFindNothing) {
  const std::uint32_t size = static_cast<std::uint32_t>(library->Size());
  struct Case {
    const char* what;
    std::size_t field;  // offset in the export directory
    std::uint32_t value;
    const char* text;
  };
  const Case cases[] = {
      {"function table", 28, size - 4, "SkinDetach"},     {"function table, by ordinal", 28, 0xFFFFFFF0, "2"},
      {"huge function count", 20, 0xFFFFFFFF, "7000"},    {"name-pointer table", 32, size, "SkinAttach"},
      {"name-ordinal table", 36, size - 1, "SkinAttach"}, {"huge name count", 24, 0xFFFFFFFF, "NoSuchName"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint32_t kept = 0;
    std::memcpy(&kept, directory + c.field, 4);
    Put32(directory + c.field, c.value);
    EXPECT_EQ(library->FindExport(c.text), 0u);
    Put32(directory + c.field, kept);
    EXPECT_EQ(library->FindExport("SkinAttach"), Address(attach));
  }

  // A name that runs to the end of the block without its zero.
  const std::uint32_t names = DirectoryField(32);
  Put32(At(names), size - 3);
  std::memset(At(size - 3), 'A', 3);
  EXPECT_EQ(library->FindExport("AAA"), 0u);

  // A routine RVA outside the block.
  const std::uint32_t functions = DirectoryField(28);
  Put32(At(functions), size);
  EXPECT_EQ(library->FindExport("1"), 0u);

  // The export directory itself.
  const testing::ImageFields fields(image);
  auto* headers = reinterpret_cast<std::uint8_t*>(library->Handle());
  Put32(headers + fields.Directory(0), size - 8);
  EXPECT_EQ(library->FindExport("2"), 0u);
  Put32(headers + fields.Directory(0) + 4, 0);
  EXPECT_EQ(library->FindExport("2"), 0u);
}

// A DLL that hands routines on to another library (as msimg32 hands AlphaBlend to gdi32) has, in
// their function-table entries, the RVA of a forwarder text inside the export directory. That text
// is no code: by name and by ordinal the look-up finds nothing, and the image's own routines still
// resolve beside them.
TEST(ForwardedExportTest, NamesAndOrdinalsOfForwardedExportsFindNothing) {
  ImageBuilder builder;
  const std::uint32_t own = builder.AddCode({0xC3});
  builder.AddExport("Own", 1, own);
  builder.AddForwardedExport("AlphaBlend", 2, "gdi32.GdiAlphaBlend");
  builder.AddForwardedExport("", 3, "gdi32.GdiTransparentBlt");
  builder.AddExport("Last", 4, own);
  const std::vector<std::uint8_t> image = builder.Build().bytes;
  testing::FakeLoaderPlatform platform;
  const auto library = MemoryLibrary::Load(platform, image);
  ASSERT_NE(library, nullptr);
  const auto* base = reinterpret_cast<const std::uint8_t*>(library->Handle());

  // The fixture holds what the look-up must refuse: entry 2 of the function table is the RVA of
  // the forwarder text, inside the export directory's range.
  const testing::ImageFields fields(image);
  const std::uint32_t directory = fields.DirectoryRva(0);
  const std::uint32_t directory_size = testing::Get32(image, fields.Directory(0) + 4);
  std::uint32_t functions = 0, forwarded = 0;
  std::memcpy(&functions, base + directory + 28, 4);
  std::memcpy(&forwarded, base + functions + 4, 4);
  ASSERT_GE(forwarded, directory);
  ASSERT_LT(forwarded, directory + directory_size);
  ASSERT_STREQ(reinterpret_cast<const char*>(base + forwarded), "gdi32.GdiAlphaBlend");

  struct Case {
    const char* text;
    std::uint32_t rva;  // 0: not found
  };
  const Case cases[] = {
      {"AlphaBlend", 0}, {"2", 0}, {"3", 0}, {"Own", own}, {"1", own}, {"Last", own}, {"4", own},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(library->FindExport(c.text), c.rva == 0 ? 0 : library->Handle() + c.rva);
  }
}

}  // namespace
}  // namespace vellumark::skin
