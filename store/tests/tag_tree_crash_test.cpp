// Power cuts during a save of the tag tree. The save clears the table and refills it; whatever the
// cut leaves of unsynced writes, the table must reopen to the tree saved before or the one being
// saved, never to an empty or half-written table.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "store/memory_tag_tree.h"
#include "store/schemas.h"
#include "store/tag_tree_table.h"
#include "store/tests/memory_file_system.h"

namespace vellumark::store {
namespace {

using testing::MemoryFileSystem;

constexpr char kPath[] = "data/taglist.edb";

int TrialCount() {
  if (const char* env = std::getenv("VM_TREE_CRASH_TRIALS")) return std::atoi(env);
#if defined(__SANITIZE_ADDRESS__)
  return 300;
#else
  return 1500;
#endif
}

StoreOptions CrashOptions(FileSystem* fs) {
  StoreOptions options;
  options.file_system = fs;
  options.kdf_iterations = 1;
  options.compact_min_bytes = 4096;  // small, so some saves end in a compaction of the file
  return options;
}

// A random tree of up to `max_items` items over a few levels; labels carry the seed, so two trees
// of one trial never look alike by chance.
MemoryTagTree RandomTree(std::mt19937& rng, int max_items, const std::string& mark) {
  MemoryTagTree tree;
  const int items = static_cast<int>(rng() % static_cast<unsigned>(max_items + 1));
  for (int i = 0; i < items; ++i) {
    const int parent = tree.Count() == 0 || rng() % 4 == 0 ? kNoItem : static_cast<int>(rng() % tree.Count());
    std::string label = mark;
    label += std::to_string(i);
    tree.AddLast(parent, label);
  }
  return tree;
}

std::string Shape(const TagTree& tree) {
  std::string shape;
  for (int i = 0; i < tree.Count(); ++i) {
    shape += tree.Text(i);
    shape += '/';
    shape += std::to_string(tree.Parent(i));
    shape += ' ';
  }
  return shape;
}

enum class SaveKind { kWhole, kWithLabel };

// Saves `before`, then saves `after` (or renames an item of it) with the power cut after `cut`
// mutating calls of that second save (-1: never). Returns the calls the second save made.
std::int64_t SaveTwice(MemoryFileSystem& fs, const MemoryTagTree& before, MemoryTagTree& after, SaveKind kind,
                       std::int64_t cut, std::uint32_t seed) {
  {
    RecordStore store(CrashOptions(&fs));
    EXPECT_EQ(store.CreateTable(kPath, TagTableFields()), Status::kOk);
    EXPECT_EQ(store.OpenTable(kPath), Status::kOk);
    EXPECT_EQ(SaveTagTree(store, before), Status::kOk);
  }
  RecordStore store(CrashOptions(&fs));
  EXPECT_EQ(store.OpenTable(kPath), Status::kOk);
  const std::int64_t start = fs.mutating_calls();
  if (cut >= 0) fs.CrashAfter(cut, seed);
  if (kind == SaveKind::kWhole || after.Count() == 0) {
    SaveTagTree(store, after);
  } else {
    const int item = static_cast<int>(seed % static_cast<unsigned>(after.Count()));
    SaveTagTreeWithLabel(store, after, item, "renamed");
    after.SetText(item, "renamed");  // what the table holds once the rename is through
  }
  return fs.mutating_calls() - start;
}

class TagTreeCrashTest : public ::testing::TestWithParam<SaveKind> {};

TEST_P(TagTreeCrashTest, ReopensToTheOldTreeOrTheNew) {
  const int trials = TrialCount();
  for (int trial = 0; trial < trials; ++trial) {
    const auto seed = static_cast<std::uint32_t>(trial + 1);
    std::mt19937 rng(seed);
    // Some trials save big trees, so the batch outgrows its buffer and reaches the file before it
    // commits; some save small ones or none at all.
    const int size = trial % 5 == 0 ? 400 : 30;
    const MemoryTagTree before = RandomTree(rng, size, "old");
    const MemoryTagTree planned = RandomTree(rng, size, "new");

    MemoryFileSystem dry;
    MemoryTagTree dry_after = planned;
    const std::int64_t calls = SaveTwice(dry, before, dry_after, GetParam(), -1, seed);
    ASSERT_GT(calls, 0);
    const std::int64_t cut = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(calls));

    MemoryFileSystem fs;
    MemoryTagTree after = planned;
    SaveTwice(fs, before, after, GetParam(), cut, seed);
    ASSERT_TRUE(fs.crashed());
    fs.Restart();

    SCOPED_TRACE(::testing::Message()
                 << "seed " << seed << " cut after " << cut << " of " << calls << " calls");
    RecordStore store(CrashOptions(&fs));
    ASSERT_EQ(store.OpenTable(kPath), Status::kOk);
    MemoryTagTree reopened;
    LoadTagTree(store, reopened);
    const std::string got = Shape(reopened);
    ASSERT_TRUE(got == Shape(before) || got == Shape(after))
        << "reopened to " << reopened.Count() << " items; old tree " << before.Count() << ", new "
        << after.Count();
    // The table takes the next save as usual.
    ASSERT_EQ(SaveTagTree(store, planned), Status::kOk);
    MemoryTagTree again;
    LoadTagTree(store, again);
    ASSERT_EQ(Shape(again), Shape(planned));
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, TagTreeCrashTest, ::testing::Values(SaveKind::kWhole, SaveKind::kWithLabel),
                         [](const auto& info) {
                           return std::string(info.param == SaveKind::kWhole ? "Whole" : "WithLabel");
                         });

}  // namespace
}  // namespace vellumark::store
