// The loader with the system's memory and libraries, on libraries built for the purpose (they lie
// beside this program): relocation at a free or a taken base, imports by name and by ordinal from the
// resolver and from the system, the attach and detach routines, exports, damaged images, and a library
// built the ordinary way, run-times and all.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "skin/loader/call_by_address.h"
#include "skin/loader/memory_library.h"
#include "skin/loader/system_loader_platform.h"
#include "skin/loader/testing/image_fields.h"
#include "skin/loader/testing/malformed_images.h"

namespace vellumark::skin {
namespace {

// Reads a whole file from the directory that holds this test executable. A file that cannot be
// opened yields an empty vector, which SetUp then reports as "test libraries not found".
std::vector<std::uint8_t> ReadBesideProgram(const char* file_name) {
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  // Opened in binary mode so text-mode translation cannot alter any byte of the image.
  std::ifstream in(std::filesystem::path(program).parent_path() / file_name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The system's platform, counting the blocks it gives and takes back.
class CountingPlatform final : public LoaderPlatform {
 public:
  // Every attempt is counted, including failed ones, so a test can tell whether a load got as far
  // as reserving memory. Only a non-null block counts as live and becomes last_block.
  void* Reserve(std::uintptr_t address, std::size_t size) override {
    ++reserve_calls;
    void* block = system_.Reserve(address, size);
    if (block != nullptr) {
      ++live_blocks;
      last_block = block;
    }
    return block;
  }
  // A block leaves the live count only when the system reports it released. So live_blocks back at
  // 0 means every block that was handed out was given back.
  bool Release(void* block) override {
    const bool released = system_.Release(block);
    if (released) --live_blocks;
    return released;
  }
  // Library lookups and routine calls go straight to the system platform and are not counted.
  std::uintptr_t OpenLibrary(const char* name) override { return system_.OpenLibrary(name); }
  std::uintptr_t FindRoutine(std::uintptr_t library, const char* name) override {
    return system_.FindRoutine(library, name);
  }
  std::uintptr_t FindRoutineByOrdinal(std::uintptr_t library, std::uint16_t ordinal) override {
    return system_.FindRoutineByOrdinal(library, ordinal);
  }
  std::uint32_t CallModuleRoutine(std::uintptr_t routine, std::uintptr_t module,
                                  std::uint32_t reason) override {
    return system_.CallModuleRoutine(routine, module, reason);
  }

  // True when the last block is no longer an allocation of its own. (Wine shows the address space it
  // keeps for itself as reserved, so memory given back there does not read as free.)
  bool LastBlockWasReleased() const {
    // If VirtualQuery does not fill the whole structure, the block reads as not released.
    MEMORY_BASIC_INFORMATION info = {};
    return VirtualQuery(last_block, &info, sizeof info) == sizeof info &&
           (info.State == MEM_FREE || info.AllocationBase != last_block);
  }

  int reserve_calls = 0;
  int live_blocks = 0;
  // Stays set after its block is released, so LastBlockWasReleased can still query that address.
  void* last_block = nullptr;

 private:
  // Holds the reference returned by SystemLoaderPlatform(), and every override above forwards to
  // it.
  LoaderPlatform& system_ = SystemLoaderPlatform();
};

// What the probe library imports from "loader_test_host.dll", which only the resolver supplies.
struct Host {
  // The reason sits in the low bits and the routine tag above them. For example, kSecondCallback |
  // kAttach is 0x21 and kEntryPoint | kDetach is 0x30.
  std::vector<unsigned> events;  // reporting routine << 4 | reason, as the probe reports them
  // What HostAttachAnswer hands the probe. The attach test sets it to FALSE to expect a refused
  // load.
  int attach_answer = TRUE;
  // Every (library, routine) pair the resolver is asked about, including the ones it declines.
  std::vector<std::pair<std::string, std::string>> questions;
};
// The host routines take no user pointer, so they reach the running test's Host through this
// global. SetUp sets it and TearDown clears it, so they may only run while a test is in progress.
Host* current_host = nullptr;
// The value the host's ordinal-3 import returns, compared against what ProbeHostOrdinal gives
// back.
constexpr unsigned kOrdinalThreeAnswer = 0xD1A1;

void HostRecord(unsigned event) { current_host->events.push_back(event); }
int HostAttachAnswer() { return current_host->attach_answer; }
unsigned HostOrdinalThree() { return kOrdinalThreeAnswer; }

// Logs each question before answering. It only supplies routines for loader_test_host.dll; for
// anything else it returns 0, which the tests expect to defer the import to the system. An ordinal
// arrives as its decimal text, so ordinal 3 is matched as "3".
std::uintptr_t ResolveHost(const char* library, const char* routine, void* user) {
  auto* host = static_cast<Host*>(user);
  host->questions.emplace_back(library, routine);
  if (std::string(library) != "loader_test_host.dll") return 0;
  const std::string name = routine;
  if (name == "HostRecord") return reinterpret_cast<std::uintptr_t>(&HostRecord);
  if (name == "HostAttachAnswer") return reinterpret_cast<std::uintptr_t>(&HostAttachAnswer);
  if (name == "3") return reinterpret_cast<std::uintptr_t>(&HostOrdinalThree);
  return 0;
}

// Tags sit above the reason bits (attach 1, detach 0), so one unsigned value records both which
// routine ran and why.
constexpr unsigned kFirstCallback = 0x10, kSecondCallback = 0x20, kEntryPoint = 0x30;
constexpr unsigned kAttach = DLL_PROCESS_ATTACH, kDetach = DLL_PROCESS_DETACH;

// Calls an export that must exist.
std::uint32_t CallExport(const MemoryLibrary& library, const char* name,
                         const std::array<std::uint32_t, 10>& arguments = {}) {
  // A missing export fails the test with its name in the message.
  const std::uintptr_t address = library.FindExport(name);
  EXPECT_NE(address, 0u) << name;
  // The ten argument words, zero-filled by default, go to CallByAddress along with the address.
  return CallByAddress(address, arguments);
}

// The three library images are read once per suite into static vectors shared by every test. Each
// test gets a fresh Host.
class SystemLoaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    probe_ = new std::vector<std::uint8_t>(ReadBesideProgram("loader_test_probe.dll"));
    helper_ = new std::vector<std::uint8_t>(ReadBesideProgram("loader_test_helper.dll"));
    sample_ = new std::vector<std::uint8_t>(ReadBesideProgram("loader_test_sample.dll"));
  }
  static void TearDownTestSuite() {
    delete probe_;
    delete helper_;
    delete sample_;
  }
  void SetUp() override {
    // An empty image means the file was missing or unreadable; the ASSERT stops the test before
    // any load is attempted.
    ASSERT_FALSE(probe_->empty() || helper_->empty() || sample_->empty()) << "test libraries not found";
    // Set before any load, because the probe's callbacks call the host during attach.
    current_host = &host_;
  }
  void TearDown() override { current_host = nullptr; }

  // The default is the uncounted system platform. Tests that check allocation pass a
  // CountingPlatform instead.
  std::unique_ptr<MemoryLibrary> LoadProbe(LoaderPlatform& platform = SystemLoaderPlatform()) {
    return MemoryLibrary::Load(platform, *probe_, &ResolveHost, &host_);
  }

  static std::vector<std::uint8_t>* probe_;
  static std::vector<std::uint8_t>* helper_;
  static std::vector<std::uint8_t>* sample_;
  Host host_;
};
// These stay null until SetUpTestSuite reads the files.
std::vector<std::uint8_t>* SystemLoaderTest::probe_ = nullptr;
std::vector<std::uint8_t>* SystemLoaderTest::helper_ = nullptr;
std::vector<std::uint8_t>* SystemLoaderTest::sample_ = nullptr;

// Loads the probe twice: once with its preferred base free, and once with 64 KiB reserved there,
// which forces the loader to place it elsewhere.
TEST_F(SystemLoaderTest, ProbeRunsAtItsPreferredBaseOrRelocatedWhenThatIsTaken) {
  const std::uint32_t preferred = testing::ImageFields(*probe_).ImageBase();
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "preferred base taken" : "preferred base free");
    void* squatter = nullptr;
    if (taken) {
      // The ASSERT confirms the reservation landed exactly at the preferred base, so the base
      // really is taken.
      squatter = VirtualAlloc(reinterpret_cast<void*>(preferred), 0x10000, MEM_RESERVE, PAGE_NOACCESS);
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(squatter), preferred);
    }
    auto probe = LoadProbe();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->Handle() == preferred, !taken);
    // The cell's address is read through the loaded code. It must lie inside [Handle, Handle +
    // Size). When the base is taken, an unrelocated address would point into the squatter's range
    // instead.
    const std::uintptr_t cell = CallExport(*probe, "ProbeCellAddress");
    EXPECT_GE(cell, probe->Handle());
    EXPECT_LT(cell - probe->Handle(), probe->Size());
    // 41 is the cell's starting value.
    EXPECT_EQ(CallExport(*probe, "ProbeCell"), 41u);
    probe.reset();
    // A size of 0 with MEM_RELEASE gives back the whole reservation that VirtualAlloc made.
    if (squatter != nullptr) VirtualFree(squatter, 0, MEM_RELEASE);
  }
}

// Two loads of the same bytes get separate blocks. Writing 7 into the first copy's cell leaves the
// second copy at 41.
TEST_F(SystemLoaderTest, TwoCopiesAtOnceKeepTheirOwnData) {
  const auto first = LoadProbe();
  const auto second = LoadProbe();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->Handle(), second->Handle());
  CallExport(*first, "ProbeSetCell", {7});
  EXPECT_EQ(CallExport(*first, "ProbeCell"), 7u);
  EXPECT_EQ(CallExport(*second, "ProbeCell"), 41u);
}

// The probe imports from kernel32 by name, from the helper by ordinals 7 and 9, and from the host
// by two names and ordinal 3.
TEST_F(SystemLoaderTest, ImportsByNameAndByOrdinalComeFromTheResolverOrElseFromTheSystem) {
  const auto probe = LoadProbe();
  ASSERT_NE(probe, nullptr);
  // Every import goes to the resolver first, an ordinal as its decimal text.
  EXPECT_THAT(host_.questions,
              ::testing::UnorderedElementsAre(
                  std::pair<std::string, std::string>{"KERNEL32.dll", "GetCurrentProcessId"},
                  std::pair<std::string, std::string>{"loader_test_helper.dll", "7"},
                  std::pair<std::string, std::string>{"loader_test_helper.dll", "9"},
                  std::pair<std::string, std::string>{"loader_test_host.dll", "HostRecord"},
                  std::pair<std::string, std::string>{"loader_test_host.dll", "HostAttachAnswer"},
                  std::pair<std::string, std::string>{"loader_test_host.dll", "3"}));
  // Supplied by the resolver, by ordinal.
  EXPECT_EQ(CallExport(*probe, "ProbeHostOrdinal"), kOrdinalThreeAnswer);
  // Deferred to the system: by ordinal from the helper beside this program, by name from kernel32.
  EXPECT_EQ(static_cast<std::int32_t>(CallExport(*probe, "ProbeUseImports", {5})), -10);
  // This import was declined by the resolver, so the system must have supplied it. It has to agree
  // with the test's own call.
  EXPECT_EQ(CallExport(*probe, "ProbeProcessId"), GetCurrentProcessId());
}

// Without a resolver, or with one that answers 0 to everything, nothing can supply
// loader_test_host.dll. The load must fail after memory was reserved, and give that memory back.
TEST_F(SystemLoaderTest, AnImportNobodySuppliesFailsTheLoadAndReleasesTheMemory) {
  // A captureless lambda converts to a plain function pointer, so it can sit beside nullptr in the
  // ImportResolver* list.
  const auto defer_everything = [](const char*, const char*, void*) -> std::uintptr_t { return 0; };
  for (ImportResolver* resolver :
       {static_cast<ImportResolver*>(nullptr), static_cast<ImportResolver*>(defer_everything)}) {
    SCOPED_TRACE(resolver == nullptr ? "no resolver" : "a resolver that defers everything");
    CountingPlatform platform;
    EXPECT_EQ(MemoryLibrary::Load(platform, *probe_, resolver, nullptr), nullptr);
    // A non-null last_block shows the refusal came after reserving, so the release checks below
    // are meaningful.
    ASSERT_NE(platform.last_block, nullptr);
    EXPECT_EQ(platform.live_blocks, 0);
    EXPECT_TRUE(platform.LastBlockWasReleased());
    // No callback or entry point ran, since HostRecord was never reached.
    EXPECT_TRUE(host_.events.empty());
  }
}

TEST_F(SystemLoaderTest, AttachAndDetachReachTheCallbacksAndThenTheEntryPoint) {
  struct Case {
    const char* what;
    int attach_answer;
    std::vector<unsigned> on_load;
    std::vector<unsigned> on_free;
  };
  // When the entry point answers FALSE, the expected trace is the detach sequence right after
  // attach, in the same order. Load returns null, so there is no Free and nothing is recorded for
  // it.
  const Case cases[] = {
      {"attached",
       TRUE,
       {kFirstCallback | kAttach, kSecondCallback | kAttach, kEntryPoint | kAttach},
       {kFirstCallback | kDetach, kSecondCallback | kDetach, kEntryPoint | kDetach}},
      {"entry point answers 0",
       FALSE,
       {kFirstCallback | kAttach, kSecondCallback | kAttach, kEntryPoint | kAttach, kFirstCallback | kDetach,
        kSecondCallback | kDetach, kEntryPoint | kDetach},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.events.clear();
    host_.attach_answer = c.attach_answer;
    CountingPlatform platform;
    auto probe = LoadProbe(platform);
    // The load succeeds exactly when the attach answer is not FALSE.
    EXPECT_EQ(probe != nullptr, c.attach_answer != FALSE);
    EXPECT_EQ(host_.events, c.on_load);
    if (probe != nullptr) {
      host_.events.clear();
      EXPECT_TRUE(probe->Free());
      EXPECT_EQ(host_.events, c.on_free);
    }
    // Both paths, freed explicitly or refused at attach, must leave no block live and the last
    // block given back.
    EXPECT_EQ(platform.live_blocks, 0);
    EXPECT_TRUE(platform.LastBlockWasReleased());
  }
}

// Numeric text is looked up as an ordinal. The helper has 7 and 9 but not 6 or 8, and no names.
// ProbeAdd is reachable as "5" but not "05", and names must match exactly, case included.
TEST_F(SystemLoaderTest, ExportsAreFoundByExactNameOrByOrdinal) {
  // The helper is loaded through the one-argument Load, with no resolver and the default platform.
  const auto helper = MemoryLibrary::Load(*helper_);
  const auto probe = LoadProbe();
  ASSERT_NE(helper, nullptr);
  ASSERT_NE(probe, nullptr);
  struct Case {
    const MemoryLibrary* library;
    const char* text;
    std::array<std::uint32_t, 10> arguments;
    // Compared as signed, so the -5 that "9" returns for 5 checks correctly.
    std::int32_t result;  // when found
    bool found;
  };
  const Case cases[] = {
      // The helper exports by ordinal only.
      {helper.get(), "7", {21}, 42, true},         {helper.get(), "9", {5}, -5, true},
      {helper.get(), "8", {}, 0, false},           {helper.get(), "6", {}, 0, false},
      {helper.get(), "HelperTwice", {}, 0, false}, {probe.get(), "ProbeAdd", {2, 3}, 5, true},
      {probe.get(), "5", {2, 3}, 5, true},         {probe.get(), "05", {}, 0, false},
      {probe.get(), "probeadd", {}, 0, false},     {probe.get(), "PROBEADD", {}, 0, false},
      {probe.get(), "ProbeADD", {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.library == helper.get() ? "helper " : "probe ") + c.text);
    const std::uintptr_t address = c.library->FindExport(c.text);
    // Found means a nonzero address.
    EXPECT_EQ(address != 0, c.found);
    if (c.found) {
      EXPECT_EQ(static_cast<std::int32_t>(CallByAddress(address, c.arguments)), c.result);
    }
  }
}

// The undamaged probe is loaded first with the same resolver, so each refusal below can only come
// from the damage. Each damage is applied to a fresh copy of the probe.
TEST_F(SystemLoaderTest, DamagedImagesAreRefusedWithNothingLeftAllocatedAndNothingRun) {
  {
    CountingPlatform platform;
    EXPECT_NE(LoadProbe(platform), nullptr) << "the undamaged probe loads";
  }
  for (const testing::MalformedImage& malformed : testing::MalformedImages()) {
    SCOPED_TRACE(malformed.what);
    host_.events.clear();
    std::vector<std::uint8_t> image = *probe_;
    malformed.damage(image);
    CountingPlatform platform;
    EXPECT_EQ(MemoryLibrary::Load(platform, image, &ResolveHost, &host_), nullptr);
    // Each entry states whether it must be caught before any Reserve call. That must match whether
    // reserve_calls stayed at 0.
    EXPECT_EQ(platform.reserve_calls == 0, malformed.refused_before_reserving);
    EXPECT_EQ(platform.live_blocks, 0);
    // last_block is only set if a reservation succeeded; with none, there is nothing to query.
    if (platform.last_block != nullptr) {
      EXPECT_TRUE(platform.LastBlockWasReleased());
    }
    EXPECT_TRUE(host_.events.empty());
  }
}

// Each round loads a fresh copy into new memory, so its static state starts over.
// SampleConstructed, SampleCallsOnThisThread and the counts therefore give the same answers in
// every round.
TEST_F(SystemLoaderTest, ALibraryBuiltTheOrdinaryWayRunsFromMemoryAgainAndAgain) {
  const std::string text = "Skin the window, skin the dialogs";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    CountingPlatform platform;
    auto sample = MemoryLibrary::Load(platform, *sample_);
    ASSERT_NE(sample, nullptr);
    // Its static object was constructed by the run-time's start-up.
    EXPECT_EQ(CallExport(*sample, "SampleConstructed"), 1u);
    // The pointer and length go as the first two 32-bit argument words.
    const std::uint32_t distinct =
        CallExport(*sample, "SampleAttach",
                   {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(text.data())),
                    static_cast<std::uint32_t>(text.size()), 0, 0, 0, 0});
    // The expected numbers fit counting words regardless of case and punctuation: skin, the,
    // window and dialogs make four distinct words, and "skin" appears twice.
    EXPECT_EQ(distinct, 4u);
    EXPECT_EQ(CallExport(*sample, "SampleCount",
                         {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>("skin"))}),
              2u);
    // An exception is thrown and caught inside the memory-loaded library, and 41 comes back as 42.
    EXPECT_EQ(CallExport(*sample, "SampleThrowAndCatch", {41}), 42u);
    // The count rises on each call from this thread, starting at 1 in every round.
    EXPECT_EQ(CallExport(*sample, "SampleCallsOnThisThread"), 1u);
    EXPECT_EQ(CallExport(*sample, "SampleCallsOnThisThread"), 2u);
    // Must equal the system's window colour, read directly here.
    EXPECT_EQ(CallExport(*sample, "SampleWindowColour"), GetSysColor(COLOR_WINDOW));
    CallExport(*sample, "SampleDetach");
    // After SampleDetach the attached text is forgotten, so "skin" counts 0.
    EXPECT_EQ(CallExport(*sample, "SampleCount",
                         {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>("skin"))}),
              0u);
    // Free succeeds and leaves no block live, round after round.
    EXPECT_TRUE(sample->Free());
    EXPECT_EQ(platform.live_blocks, 0);
  }
}

}  // namespace
}  // namespace vellumark::skin
