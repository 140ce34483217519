// Mapping images with plain memory and made-up libraries: what lands where in the block, its size,
// relocations, imports from the resolver and the system, the attach and detach routines and their
// order, and freeing.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "skin/loader/memory_library.h"
#include "skin/loader/testing/fake_loader_platform.h"
#include "skin/loader/testing/image_builder.h"
#include "skin/loader/testing/image_fields.h"
#include "skin/loader/testing/well_formed_dll.h"

namespace vellumark::skin {
namespace {

using testing::FakeLoaderPlatform;
using testing::Get32;
using testing::ImageBuilder;
using testing::ImageFields;
using testing::Set32;

using Call = FakeLoaderPlatform::Call;

// Reads four bytes of the mapped block at an RVA; memcpy copes with RVAs that are not 4-byte
// aligned.
std::uint32_t BlockU32(const MemoryLibrary& library, std::uint32_t rva) {
  std::uint32_t value = 0;
  std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(library.Handle()) + rva, 4);
  return value;
}

// The address the image sees for `rva`: the base in 32 bits, as relocations compute it.
std::uint32_t ImageAddress(const MemoryLibrary& library, std::uint32_t rva) {
  // Truncating the handle keeps the comparison in the 32-bit width of the image's address slots.
  return static_cast<std::uint32_t>(library.Handle()) + rva;
}

class ImageMappingTest : public ::testing::Test {
 protected:
  ImageMappingTest() { platform.KnowEverything(); }

  FakeLoaderPlatform platform;
};

TEST_F(ImageMappingTest, CopiesHeadersAndSectionsIntoOneZeroFilledBlockAfterAskingForThePreferredBase) {
  ImageBuilder builder(0x30000000);
  const std::uint32_t code = builder.AddCode({0x90, 0x90, 0xC3});
  const std::uint32_t data = builder.AddData({1, 2, 3, 4, 5, 6, 7});
  testing::BuiltImage built = builder.Build();
  const ImageFields fields(built.bytes);
  // Bytes after the section table but inside SizeOfHeaders are not part of what is copied.
  built.bytes[fields.HeadersLength() + 8] = 0xEE;

  const auto library = MemoryLibrary::Load(platform, built.bytes);
  ASSERT_NE(library, nullptr);
  // Two reservations are expected: the image's preferred base first, then 0, which leaves the
  // place to the platform.
  EXPECT_EQ(platform.requested_addresses, (std::vector<std::uintptr_t>{0x30000000, 0}));
  // The block is exactly SizeOfImage long when no section reaches past it.
  ASSERT_EQ(library->Size(), built.size_of_image);
  const auto* block = reinterpret_cast<const std::uint8_t*>(library->Handle());
  EXPECT_EQ(std::memcmp(block, built.bytes.data(), fields.HeadersLength()), 0);
  EXPECT_EQ(block[fields.HeadersLength() + 8], 0);
  EXPECT_EQ(std::memcmp(block + code, "\x90\x90\xC3", 3), 0);
  EXPECT_EQ(std::memcmp(block + data, "\x01\x02\x03\x04\x05\x06\x07", 7), 0);
  // The raw data of a section ends at the file alignment; the rest of the section stays zero, and so
  // does the uninitialised section at the end.
  const std::uint32_t data_raw_size = Get32(built.bytes, fields.SectionHeader(1) + 16);
  // With 0x200 raw bytes the scan starts at kDataRva + 0x200 and runs through the uninitialised
  // section to the end of the block.
  for (std::uint32_t rva = ImageBuilder::kDataRva + data_raw_size; rva < built.size_of_image; ++rva) {
    ASSERT_EQ(block[rva], 0) << "at RVA " << rva;
  }
}

TEST_F(ImageMappingTest, BlockSizeIsSizeOfImageOrTheFurthestSectionRoundedToTheAlignment) {
  const testing::BuiltImage built = ImageBuilder().Build();
  const ImageFields fields(built.bytes);
  // VirtualAddress of the third, uninitialised section, the one the cases stretch.
  const std::uint32_t bss = Get32(built.bytes, fields.SectionHeader(2) + 12);
  struct Case {
    const char* what;
    std::uint32_t size_of_image;
    std::uint32_t alignment;
    std::uint32_t bss_virtual_size;
    std::uint32_t data_virtual_address;  // 0: where it was built
    std::uint32_t block_size;
  };
  // The data section's raw data is 0x200 bytes; its virtual size is made 1.
  const Case cases[] = {
      {"as built", built.size_of_image, 0x1000, 0x1000, 0, built.size_of_image},
      {"SizeOfImage reaching further, not rounded", built.size_of_image + 0x123, 0x1000, 0x1000, 0,
       built.size_of_image + 0x123},
      {"a section reaching further", 0x500, 0x1000, 0x1801, 0, bss + 0x2000},
      {"rounded to a smaller alignment", 0x500, 0x200, 0x1801, 0, bss + 0x1A00},
      {"raw data longer than the virtual size", 0x500, 0x10, 0, bss, bss + 0x200},
  };
  // For "a section reaching further", a virtual size of 0x1801 rounded up to 0x1000 is 0x2000,
  // past SizeOfImage 0x500, so the block ends at bss + 0x2000; with alignment 0x200 it rounds to
  // 0x1A00. In the last case the data section is moved onto bss with virtual size 1 and 0x200 raw
  // bytes, and the block reaches bss + 0x200, the larger of those two sizes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> image = built.bytes;
    // Offsets 56 and 32 in the optional header are SizeOfImage and SectionAlignment; 8 and 12 in a
    // section header are VirtualSize and VirtualAddress.
    Set32(image, fields.OptionalHeader() + 56, c.size_of_image);
    Set32(image, fields.OptionalHeader() + 32, c.alignment);
    Set32(image, fields.SectionHeader(2) + 8, c.bss_virtual_size);
    // Every case shrinks the data section's virtual size to 1, below its 0x200 raw bytes.
    Set32(image, fields.SectionHeader(1) + 8, 1);
    if (c.data_virtual_address != 0) Set32(image, fields.SectionHeader(1) + 12, c.data_virtual_address);
    const auto library = MemoryLibrary::Load(platform, image);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->Size(), c.block_size);
  }
}

TEST_F(ImageMappingTest, RelocationsMoveAddressesByTheDistanceFromThePreferredBase) {
  ImageBuilder builder(0x40000000);
  const std::uint32_t target = builder.AddData({0xAA, 0xBB});
  // One slot on each of three pages, so three relocation blocks.
  std::vector<std::uint32_t> slots{builder.AddAddressSlot(target)};
  for (int page = 1; page < 3; ++page) {
    // A page's worth of filler pushes the next slot onto the following page, giving it its own
    // relocation block.
    builder.AddData(std::vector<std::uint8_t>(0x1000, 0));
    // Each slot points one byte further than the last, so a slot patched with another slot's value
    // would show.
    slots.push_back(builder.AddAddressSlot(target + page));
  }
  // An entry of another type (64-bit) is skipped: its bytes stay as they are.
  const std::uint32_t other_type = builder.AddData({0x78, 0x56, 0x34, 0x12});
  builder.AddRelocation(other_type, 10);
  const testing::BuiltImage built = builder.Build();
  const ImageFields fields(built.bytes);
  // Data directory 5 is the base-relocation table; its first block starts at this file offset, and
  // its second block at this offset plus the first block's size.
  const std::size_t directory = fields.FileOffset(fields.DirectoryRva(5));
  // SizeOfBlock of the first block, the 32-bit field after its page RVA.
  const std::uint32_t first_block_size = Get32(built.bytes, directory + 4);

  struct Case {
    const char* what;
    void (*damage)(std::vector<std::uint8_t>& image, std::size_t directory, std::uint32_t first_block_size);
    std::size_t slots_moved;  // the walk stops after the first this many blocks
  };
  const Case cases[] = {
      {"the whole directory", [](std::vector<std::uint8_t>&, std::size_t, std::uint32_t) {}, 3},
      {"a directory that ends inside the second block",
       [](std::vector<std::uint8_t>& image, std::size_t, std::uint32_t first) {
         // The directory's size is cut to the first block plus nine bytes, the second block's
         // 8-byte header and one byte, so only the first slot is moved.
         Set32(image, ImageFields(image).Directory(5) + 4, first + 9);
       },
       1},
      {"a second block with page RVA 0",
       [](std::vector<std::uint8_t>& image, std::size_t directory, std::uint32_t first) {
         // Zeroing the second block's page RVA ends the walk there, leaving the slots of the
         // second and third blocks at their preferred-base values.
         Set32(image, directory + first, 0);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> image = built.bytes;
    c.damage(image, directory, first_block_size);
    const auto library = MemoryLibrary::Load(platform, image);
    ASSERT_NE(library, nullptr);
    for (std::uint32_t i = 0; i < slots.size(); ++i) {
      // A moved slot holds the target's address in the block; one left alone still holds
      // 0x40000000 plus the target, as built.
      EXPECT_EQ(BlockU32(*library, slots[i]),
                i < c.slots_moved ? ImageAddress(*library, target + i) : 0x40000000 + target + i)
          << "slot " << i;
    }
    EXPECT_EQ(BlockU32(*library, other_type), 0x12345678u);
  }
}

// Answers the imports of "host.dll" and kernel32's GetTickCount, defers the rest, and records every
// question.
struct Resolver {
  // One question per resolver call: the library name and the routine name or ordinal text as
  // passed.
  struct Question {
    std::string library;
    std::string routine;
    bool operator==(const Question&) const = default;
  };
  std::vector<Question> questions;
  // When false, ordinal 3 of host.dll is deferred like every other unknown routine.
  bool answers_ordinal = true;

  static std::uintptr_t Resolve(const char* library, const char* routine, void* user) {
    auto* self = static_cast<Resolver*>(user);
    self->questions.push_back({library, routine});
    // GetTickCount is answered before the library is checked, so it comes from the resolver
    // whichever library imports it.
    if (std::string(routine) == "GetTickCount") return 0x50000002;
    if (std::string(library) != "host.dll") return 0;
    if (std::string(routine) == "HostRecord") return 0x50000001;
    if (std::string(routine) == "3" && self->answers_ordinal) return 0x50000003;
    // 0 defers the import to the system.
    return 0;
  }
};

TEST_F(ImageMappingTest, ImportsComeFromTheResolverFirstAndFromTheSystemForWhatItDefers) {
  FakeLoaderPlatform system;
  // Registered as KERNEL32.dll while the image imports kernel32.dll; ordinal 7 is still expected
  // from it below.
  system.AddLibrary("KERNEL32.dll", {{{"GetTickCount", 0x70001000}}, {{7, 0x70002000}}});
  ImageBuilder builder;
  const std::size_t kernel32 = builder.AddImport("kernel32.dll", {{"GetTickCount"}, {"", 7}});
  const std::size_t host = builder.AddImport("host.dll", {{"HostRecord"}, {"", 3}});
  const testing::BuiltImage built = builder.Build();

  Resolver resolver;
  const auto library = MemoryLibrary::Load(system, built.bytes, &Resolver::Resolve, &resolver);
  ASSERT_NE(library, nullptr);
  // The system also has GetTickCount, but the resolver's 0x50000002 wins because it is asked
  // first.
  EXPECT_EQ(BlockU32(*library, built.import_entries[kernel32][0]), 0x50000002u);
  EXPECT_EQ(BlockU32(*library, built.import_entries[kernel32][1]), 0x70002000u);
  EXPECT_EQ(BlockU32(*library, built.import_entries[host][0]), 0x50000001u);
  EXPECT_EQ(BlockU32(*library, built.import_entries[host][1]), 0x50000003u);
  // Every import is put to the resolver, an ordinal as its decimal text; each library is opened once
  // before its routines are looked up, whether the system has it or not.
  EXPECT_EQ(resolver.questions, (std::vector<Resolver::Question>{{"kernel32.dll", "GetTickCount"},
                                                                 {"kernel32.dll", "7"},
                                                                 {"host.dll", "HostRecord"},
                                                                 {"host.dll", "3"}}));
  EXPECT_EQ(system.opened_libraries, (std::vector<std::string>{"kernel32.dll", "host.dll"}));
}

TEST_F(ImageMappingTest, AnImportNobodySuppliesFailsTheLoadAndReleasesTheBlock) {
  FakeLoaderPlatform system;
  system.AddLibrary("kernel32.dll", {{{"GetSystemTime", 0x70001000}}, {{7, 0x70002000}}});
  struct Case {
    const char* what;
    std::vector<testing::ImportedRoutine> from_kernel32;
    bool use_resolver;
    bool answers_ordinal;
  };
  // In the first case nothing answers host.dll; in the second the resolver supplies GetTickCount
  // but defers ordinal 3 of host.dll, which the system does not have; in the last two kernel32
  // lacks NoSuchRoutine or ordinal 8, having only GetSystemTime and ordinal 7.
  const Case cases[] = {
      {"no resolver for host.dll", {{"GetSystemTime"}}, false, true},
      {"the resolver defers an ordinal the system has no library for", {{"GetTickCount"}}, true, false},
      {"a name the system's library lacks", {{"GetSystemTime"}, {"NoSuchRoutine"}}, true, true},
      {"an ordinal the system's library lacks", {{"", 8}}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageBuilder builder;
    builder.AddImport("kernel32.dll", c.from_kernel32);
    builder.AddImport("host.dll", {{"HostRecord"}, {"", 3}});
    // An entry point is set so that any attach call reaching the platform would show in
    // system.calls.
    builder.SetEntryPoint(builder.AddCode({0xC3}));
    Resolver resolver;
    resolver.answers_ordinal = c.answers_ordinal;
    // A rise in reserve_calls shows the block was reserved before the import failed; LiveBlocks of
    // 0 shows it was released again.
    const int reserved_before = system.reserve_calls;
    EXPECT_EQ(MemoryLibrary::Load(system, builder.Build().bytes,
                                  c.use_resolver ? &Resolver::Resolve : nullptr, &resolver),
              nullptr);
    EXPECT_GT(system.reserve_calls, reserved_before);
    EXPECT_EQ(system.LiveBlocks(), 0u);
    EXPECT_TRUE(system.calls.empty());
  }
}

TEST_F(ImageMappingTest, AttachAndDetachRunTheCallbacksThenTheEntryPoint) {
  const testing::WellFormedDll dll = testing::BuildWellFormedDll();
  const std::uint32_t first = dll.tls_callbacks[0];
  const std::uint32_t second = dll.tls_callbacks[1];
  const std::uint32_t entry = dll.entry_point;
  struct Step {
    std::uint32_t rva;
    std::uint32_t reason;
  };
  struct Case {
    const char* what;
    bool dll;
    bool has_entry_point;
    std::uint32_t attach_answer;
    std::vector<Step> on_load;
    std::vector<Step> on_free;  // when the load succeeds
  };
  const Case cases[] = {
      {"attached",
       true,
       true,
       1,
       {{first, kProcessAttach}, {second, kProcessAttach}, {entry, kProcessAttach}},
       {{first, kProcessDetach}, {second, kProcessDetach}, {entry, kProcessDetach}}},
      {"entry point answers 0: detached at once",
       true,
       true,
       0,
       {{first, kProcessAttach},
        {second, kProcessAttach},
        {entry, kProcessAttach},
        {first, kProcessDetach},
        {second, kProcessDetach},
        {entry, kProcessDetach}},
       {}},
      {"no entry point: the callbacks alone",
       true,
       false,
       1,
       {{first, kProcessAttach}, {second, kProcessAttach}},
       {{first, kProcessDetach}, {second, kProcessDetach}}},
      {"not a DLL: nothing runs", false, true, 1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> image = dll.image.bytes;
    const ImageFields fields(image);
    // Clearing 0x20 in the high byte of Characteristics clears the DLL flag, 0x2000.
    if (!c.dll) image[fields.Characteristics() + 1] &= ~0x20;
    // Offset 16 of the optional header is AddressOfEntryPoint; 0 means none.
    if (!c.has_entry_point) Set32(image, fields.OptionalHeader() + 16, 0);
    FakeLoaderPlatform system;
    system.KnowEverything();
    // Only the entry point's process-attach call gets the case's answer; every other routine
    // called answers 1.
    system.answer = [&](const Call& call) {
      return call.routine == call.module + entry && call.reason == kProcessAttach ? c.attach_answer : 1u;
    };
    auto library = MemoryLibrary::Load(system, image);
    // The load fails exactly when the entry point refuses the attach.
    ASSERT_EQ(library != nullptr, c.attach_answer != 0);
    const auto expected = [&](const std::vector<Step>& steps, std::uintptr_t base) {
      std::vector<Call> calls;
      for (const Step& step : steps) calls.push_back({base + step.rva, base, step.reason});
      return calls;
    };
    // A failed load leaves no handle, so the base is taken from the module of the first recorded
    // call, or 0 when nothing was called.
    const std::uintptr_t base = library                ? library->Handle()
                                : system.calls.empty() ? 0
                                                       : system.calls[0].module;
    EXPECT_EQ(system.calls, expected(c.on_load, base));
    if (!library) {
      // After a refused attach the detach calls have already run and the block is released.
      EXPECT_EQ(system.LiveBlocks(), 0u);
      continue;
    }
    // Cleared so that only the calls made by Free are compared.
    system.calls.clear();
    EXPECT_TRUE(library->Free());
    EXPECT_EQ(system.calls, expected(c.on_free, base));
    EXPECT_EQ(system.LiveBlocks(), 0u);
  }
}

TEST_F(ImageMappingTest, FreeKeepsAnImageWhoseHeadersNoLongerCheckAndForgetsOneItReleased) {
  const testing::WellFormedDll dll = testing::BuildWellFormedDll();
  const auto library = MemoryLibrary::Load(platform, dll.image.bytes);
  ASSERT_NE(library, nullptr);
  const std::uintptr_t base = library->Handle();
  EXPECT_EQ(library->EntryPoint(), base + dll.entry_point);
  auto* block = reinterpret_cast<std::uint8_t*>(base);
  // Where the PE signature starts; its first byte is overwritten in the second round.
  const std::size_t nt = ImageFields(dll.image.bytes).Nt();
  for (const std::size_t at : {std::size_t{0}, nt}) {
    SCOPED_TRACE(at == 0 ? "MZ overwritten" : "PE overwritten");
    platform.calls.clear();
    const std::uint8_t kept = block[at];
    block[at] = 'X';
    // Free refuses a block whose MZ or PE signature no longer matches: it returns false, keeps the
    // handle and the block, and calls nothing.
    EXPECT_FALSE(library->Free());
    EXPECT_EQ(library->Handle(), base);
    EXPECT_EQ(platform.LiveBlocks(), 1u);
    EXPECT_TRUE(platform.calls.empty());
    // Restored so the next round and the final Free see valid headers.
    block[at] = kept;
  }
  // Once the headers are whole again Free succeeds, releases the block and clears the handle,
  // entry point and export look-up.
  EXPECT_TRUE(library->Free());
  EXPECT_EQ(platform.LiveBlocks(), 0u);
  EXPECT_EQ(library->Handle(), 0u);
  EXPECT_EQ(library->EntryPoint(), 0u);
  EXPECT_EQ(library->FindExport("First"), 0u);
  // A second Free of an already released library still returns true.
  EXPECT_TRUE(library->Free());
}

TEST_F(ImageMappingTest, ALibraryKeptForTheRunIsNotFreedWithItsObject) {
  const testing::WellFormedDll dll = testing::BuildWellFormedDll();
  auto library = MemoryLibrary::Load(platform, dll.image.bytes);
  ASSERT_NE(library, nullptr);
  // KeepForRun makes destroying the object leave the block mapped and run no detach.
  library->KeepForRun();
  platform.calls.clear();
  library.reset();
  EXPECT_EQ(platform.LiveBlocks(), 1u);
  EXPECT_TRUE(platform.calls.empty());

  auto freed_with_its_object = MemoryLibrary::Load(platform, dll.image.bytes);
  ASSERT_NE(freed_with_its_object, nullptr);
  freed_with_its_object.reset();
  // The count stays at 1: the kept block remains, while this one was released after its detach
  // call.
  EXPECT_EQ(platform.LiveBlocks(), 1u);
  EXPECT_EQ(platform.calls.back().reason, kProcessDetach);
}

}  // namespace
}  // namespace vellumark::skin
