// Item numbers of the in-memory tree, and the tag table written from a tree and read back into one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "store/checked_tags.h"
#include "store/memory_tag_tree.h"
#include "store/schemas.h"
#include "store/tag_tree_table.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"
#include "store/tests/tag_tree_shape.h"

namespace vellumark::store {
namespace {

using testing::MemoryFileSystem;
using testing::ReadAll;
using testing::Row;
using testing::Shape;
using testing::TestOptions;

constexpr char kTagPath[] = "data/taglist.edb";
constexpr char kFilePath[] = "data/filetag.edb";

// A(0) with A1(1) holding A1a(2), then A2(3); and B(4).
MemoryTagTree SampleTree() {
  MemoryTagTree tree;
  const int a = tree.AddLast(kNoItem, "A");
  const int a1 = tree.AddLast(a, "A1");
  // B and B1 are added before A1a and A2, yet the expected shape puts all of A's subtree first, so
  // B ends up as item 4 and B1 as item 5. Numbers follow the tree's depth-first order, not the
  // order of the calls.
  tree.AddLast(tree.AddLast(kNoItem, "B"), "B1");
  tree.AddLast(a1, "A1a");
  tree.AddLast(a, "A2");
  return tree;
}

TEST(MemoryTagTreeTest, NumbersFollowADepthFirstWalk) {
  EXPECT_EQ(Shape(SampleTree()), "A/-1 A1/0 A1a/1 A2/0 B/-1 B1/4");
}

// Each case edits the sample tree while B (item 4) is selected. It then states the whole shape and
// the selection that must follow.
struct EditCase {
  const char* name;
  void (*edit)(MemoryTagTree&);
  const char* shape;
  int selected_after;  // with B (4) selected before
};

// Worked case: Delete(1) removes A1 together with its child A1a, so B moves from 4 to 2 and the
// selection moves with it. Deleting the selected item, or removing all, leaves kNoItem. Deleting 6
// in a six-item tree changes nothing.
const EditCase kEditCases[] = {
    {"top level goes last", [](MemoryTagTree& t) { t.AddLast(kNoItem, "N"); },
     "A/-1 A1/0 A1a/1 A2/0 B/-1 B1/4 N/-1", 4},
    {"child after existing children", [](MemoryTagTree& t) { t.AddLast(0, "N"); },
     "A/-1 A1/0 A1a/1 A2/0 N/0 B/-1 B1/5", 5},
    {"child of a nested item", [](MemoryTagTree& t) { t.AddLast(1, "N"); },
     "A/-1 A1/0 A1a/1 N/1 A2/0 B/-1 B1/5", 5},
    {"unknown parent means top level", [](MemoryTagTree& t) { t.AddLast(99, "N"); },
     "A/-1 A1/0 A1a/1 A2/0 B/-1 B1/4 N/-1", 4},
    {"delete a middle item with its child", [](MemoryTagTree& t) { t.Delete(1); }, "A/-1 A2/0 B/-1 B1/2", 2},
    {"delete a top-level item", [](MemoryTagTree& t) { t.Delete(0); }, "B/-1 B1/0", 0},
    {"delete the selected item", [](MemoryTagTree& t) { t.Delete(4); }, "A/-1 A1/0 A1a/1 A2/0", kNoItem},
    {"delete a bad number", [](MemoryTagTree& t) { t.Delete(6); }, "A/-1 A1/0 A1a/1 A2/0 B/-1 B1/4", 4},
    {"remove all", [](MemoryTagTree& t) { t.RemoveAll(); }, "", kNoItem},
};

class MemoryTagTreeEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(MemoryTagTreeEditTest, RenumbersWhatFollows) {
  MemoryTagTree tree = SampleTree();
  tree.Select(4);
  GetParam().edit(tree);
  EXPECT_EQ(Shape(tree), GetParam().shape);
  EXPECT_EQ(tree.Selected(), GetParam().selected_after);
}

// Test names may hold only letters, digits and underscores, so spaces and hyphens become
// underscores, e.g. "top level goes last" becomes "top_level_goes_last".
INSTANTIATE_TEST_SUITE_P(Edits, MemoryTagTreeEditTest, ::testing::ValuesIn(kEditCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (c == ' ' || c == '-') c = '_';
  return name;
});

// Ticks are set out of order (5, 0, 2) but come back as texts in item-number order: A, A1a, B1.
TEST(CheckedTagsTest, TicksInNumberOrderAndClearedOneByOne) {
  MemoryTagTree tree = SampleTree();
  tree.SetChecked(5, true);
  tree.SetChecked(0, true);
  tree.SetChecked(2, true);
  EXPECT_EQ(CheckedTags(tree), (std::vector<std::string>{"A", "A1a", "B1"}));
  ClearTicks(tree);
  EXPECT_TRUE(CheckedTags(tree).empty());
}

class TagTableTest : public ::testing::Test {
 protected:
  // Both tables are open in one store. The single file record tagged "A+A1a+" lets the label tests
  // show that a tree save leaves file rows exactly as they were.
  void SetUp() override {
    ASSERT_EQ(store_.CreateTable(kTagPath, TagTableFields()), Status::kOk);
    ASSERT_EQ(store_.CreateTable(kFilePath, FileTagTableFields()), Status::kOk);
    ASSERT_EQ(store_.OpenTable(kTagPath), Status::kOk);
    ASSERT_EQ(store_.OpenTable(kFilePath), Status::kOk);
    ASSERT_TRUE(store_.Add({std::string("0123"), std::string("C:\\a.txt"), std::string("A+A1a+")}));
  }

  // Select makes the named table current before ReadAll walks it. Each helper therefore changes
  // which table later store_ calls act on.
  std::vector<Row> TagRows() {
    EXPECT_TRUE(store_.Select(kTagTableName));
    return ReadAll(store_);
  }
  std::vector<Row> FileRows() {
    EXPECT_TRUE(store_.Select(kFileTagTableName));
    return ReadAll(store_);
  }
  // Reads the tag table back into a fresh tree, as a restart would.
  MemoryTagTree Reloaded() {
    // A second store on the same in-memory file system sees only what store_ has written to the
    // files, not its in-memory state.
    RecordStore reopened(TestOptions(&fs_));
    EXPECT_EQ(reopened.OpenTable(kTagPath, true), Status::kOk);
    MemoryTagTree tree;
    LoadTagTree(reopened, tree);
    return tree;
  }

  MemoryFileSystem fs_;
  RecordStore store_{TestOptions(&fs_)};
};

TEST_F(TagTableTest, SavedTreeLoadsBackExpandedAndUnticked) {
  MemoryTagTree tree = SampleTree();
  tree.SetChecked(1, true);
  ASSERT_EQ(SaveTagTree(store_, tree), Status::kOk);
  // Each row is (parent number, item number, text), in item-number order, with -1 as the parent of
  // a top-level item.
  EXPECT_EQ(TagRows(), (std::vector<Row>{{-1, 0, std::string("A")},
                                         {0, 1, std::string("A1")},
                                         {1, 2, std::string("A1a")},
                                         {0, 3, std::string("A2")},
                                         {-1, 4, std::string("B")},
                                         {4, 5, std::string("B1")}}));
  MemoryTagTree loaded = Reloaded();
  EXPECT_EQ(Shape(loaded), Shape(tree));
  for (int i = 0; i < loaded.Count(); ++i) {
    // An item has children exactly when its subtree reaches past the next number. Loaded items
    // must be expanded in just that case, and item 1's tick must not survive the save.
    const bool has_children = loaded.SubtreeEnd(i) > i + 1;
    EXPECT_EQ(loaded.Expanded(i), has_children) << "item " << i;
    EXPECT_FALSE(loaded.Checked(i)) << "item " << i;
  }
}

TEST_F(TagTableTest, ParentNumbersNamingNoItemYetLoadAtTheTop) {
  ASSERT_TRUE(store_.Select(kTagTableName));
  // Parent 5 names no item yet when this row is read, so it loads at the top. The same holds for
  // -7 below. Parent 1 names "top", which is item 1 by then.
  ASSERT_TRUE(store_.Add({5, 0, std::string("late parent")}));
  ASSERT_TRUE(store_.Add({-1, 1, std::string("top")}));
  ASSERT_TRUE(store_.Add({1, 2, std::string("child")}));
  ASSERT_TRUE(store_.Add({-7, 3, std::string("odd")}));
  MemoryTagTree tree;
  LoadTagTree(store_, tree);
  EXPECT_EQ(Shape(tree), "late parent/-1 top/-1 child/1 odd/-1");
}

TEST_F(TagTableTest, DeletingAMiddleItemSavesTheNewNumbers) {
  MemoryTagTree tree = SampleTree();
  ASSERT_EQ(SaveTagTree(store_, tree), Status::kOk);
  tree.Delete(1);
  // After Delete(1), B drops from 4 to 2, and B1's stored parent must be rewritten from 4 to 2 as
  // well.
  ASSERT_EQ(SaveTagTree(store_, tree), Status::kOk);
  EXPECT_EQ(TagRows(), (std::vector<Row>{{-1, 0, std::string("A")},
                                         {0, 1, std::string("A2")},
                                         {-1, 2, std::string("B")},
                                         {2, 3, std::string("B1")}}));
  EXPECT_EQ(Shape(Reloaded()), "A/-1 A2/0 B/-1 B1/2");
}

struct LabelCase {
  const char* name;
  int item;
  std::string text;
};

// The fixture provides the open tables; the parameter picks the item and its new text.
class TagTableLabelTest : public TagTableTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(TagTableLabelTest, WritesTheTreeThenTheEditedLabel) {
  MemoryTagTree tree = SampleTree();
  tree.SetText(0, "stale");  // only in the control so far: the save must pick it up
  const LabelCase& c = GetParam();
  const std::vector<Row> files = FileRows();
  ASSERT_EQ(SaveTagTreeWithLabel(store_, tree, c.item, c.text), Status::kOk);
  // The same rename is applied to the control here, so rows built from it show what the table must
  // hold after the save.
  tree.SetText(c.item, c.text);
  std::vector<Row> expected;
  for (int i = 0; i < tree.Count(); ++i) expected.push_back({tree.Parent(i), i, tree.Text(i)});
  EXPECT_EQ(TagRows(), expected);
  EXPECT_EQ(Shape(Reloaded()), Shape(tree));
  EXPECT_EQ(FileRows(), files);  // files keep the tag texts they were given
}

// Cases cover non-ASCII text, an empty label, a 30-character label and a label equal to its
// current text. In each, the expected rows carry the text in full.
INSTANTIATE_TEST_SUITE_P(Labels, TagTableLabelTest,
                         ::testing::Values(LabelCase{"renamed", 2, "报告"}, LabelCase{"emptied", 4, ""},
                                           LabelCase{"longer_than_the_field", 5, std::string(30, 'x')},
                                           LabelCase{"unchanged", 3, "A2"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnreadableCase {
  const char* name;
  const char* label;  // of the record whose bytes go bad
  const char* shape;  // what the load shows: the items before it
};

// This lets gtest name a failing case by its name rather than dumping its bytes.
void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

class TagTableUnreadableTest : public TagTableTest, public ::testing::WithParamInterface<UnreadableCase> {};

// The open checks every record, so a record damaged under a valid checksum is refused there; the
// bytes go bad after the open instead, where only the reads of the load can meet them.
TEST_P(TagTableUnreadableTest, LoadStopsAtAnUnreadableRecordAndWritesNothing) {
  const UnreadableCase& c = GetParam();
  ASSERT_EQ(SaveTagTree(store_, SampleTree()), Status::kOk);
  store_.CloseAll();
  RecordStore store(TestOptions(&fs_));
  ASSERT_EQ(store.OpenTable(kTagPath), Status::kOk);

  std::vector<std::uint8_t>& bytes = *fs_.Contents(kTagPath);
  const std::string label = c.label;
  // The pattern is the label as stored: a one-byte length followed by its characters. std::search
  // finds the first place it occurs in the file's bytes.
  std::vector<std::uint8_t> stored = {static_cast<std::uint8_t>(label.size())};
  stored.insert(stored.end(), label.begin(), label.end());
  const auto at = std::search(bytes.begin(), bytes.end(), stored.begin(), stored.end());
  ASSERT_NE(at, bytes.end());
  *at = 0x7f;  // the label's length now runs past its record
  // A copy of the damaged bytes lets the test show that the failed load writes nothing back to the
  // file.
  const std::vector<std::uint8_t> damaged = bytes;

  MemoryTagTree tree;
  // The load reports kDamaged and keeps the items read before the bad record. For example,
  // "middle" stops at A2, leaving A, A1 and A1a.
  EXPECT_EQ(LoadTagTree(store, tree), Status::kDamaged);
  EXPECT_EQ(Shape(tree), c.shape);
  EXPECT_TRUE(*fs_.Contents(kTagPath) == damaged);
}

INSTANTIATE_TEST_SUITE_P(Records, TagTableUnreadableTest,
                         ::testing::Values(UnreadableCase{"first", "A", ""},
                                           UnreadableCase{"middle", "A2", "A/-1 A1/0 A1a/1"},
                                           UnreadableCase{"last", "B1", "A/-1 A1/0 A1a/1 A2/0 B/-1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TagTableTest, SaveWithTheTagTableClosedTouchesNoOtherTable) {
  RecordStore store(TestOptions(&fs_));
  // Once store_ is closed, only the new store holds files open, and in it the tag table is never
  // opened.
  store_.CloseAll();
  ASSERT_EQ(store.OpenTable(kFilePath), Status::kOk);
  const std::vector<Row> files = ReadAll(store);
  MemoryTagTree tree = SampleTree();
  // Both saves must fail without the tag table. The file rows read before them must then come back
  // unchanged, and a load yields an empty tree.
  EXPECT_NE(SaveTagTree(store, tree), Status::kOk);
  EXPECT_NE(SaveTagTreeWithLabel(store, tree, 0, "x"), Status::kOk);
  ASSERT_TRUE(store.Select(kFileTagTableName));
  EXPECT_EQ(ReadAll(store), files);
  MemoryTagTree loaded;
  LoadTagTree(store, loaded);
  EXPECT_EQ(loaded.Count(), 0);
}

TEST_F(TagTableTest, RefusedWritesLeaveTheOldTableInMemoryAndOnDisk) {
  MemoryTagTree old_tree = SampleTree();
  ASSERT_EQ(SaveTagTree(store_, old_tree), Status::kOk);
  const std::vector<Row> old_rows = TagRows();
  MemoryTagTree new_tree;
  for (int i = 0; i < 50; ++i) {
    std::string label(1, 'n');
    label += std::to_string(i);
    // This builds fifty items: every third one at the top, each other one a child of the item just
    // before it. The result is a deep tree unlike the sample.
    new_tree.AddLast(i % 3 == 0 ? kNoItem : i - 1, label);
  }
  // Every point at which the disk starts refusing, up to a save that needs no refused call.
  for (std::int64_t skip = 0;; ++skip) {
    SCOPED_TRACE(::testing::Message() << "refused after " << skip << " calls");
    // The first skip calls go through and the rest are refused. FailCalls(0, 0) then turns
    // refusals off before the checks read anything.
    fs_.FailCalls(skip, 1000000);
    const Status saved = SaveTagTree(store_, new_tree);
    fs_.FailCalls(0, 0);
    if (saved == Status::kOk) break;
    // A refusal of the last sync leaves it open whether the commit reached the disk; either way
    // the table in memory is what the file holds, and that is one whole tree.
    const std::string on_disk = Shape(Reloaded());
    EXPECT_TRUE(on_disk == Shape(old_tree) || on_disk == Shape(new_tree)) << on_disk;
    MemoryTagTree in_memory;
    LoadTagTree(store_, in_memory);
    EXPECT_EQ(Shape(in_memory), on_disk);
    // Only when the old tree survived must the raw rows also match the ones read before the failed
    // save.
    if (on_disk == Shape(old_tree)) {
      EXPECT_EQ(TagRows(), old_rows);
    }
    // This bounds the loop if some save never succeeds.
    ASSERT_LT(skip, 1000);
  }
  // The loop ended on a save that needed no refused call, so the file must now hold the new tree.
  EXPECT_EQ(Shape(Reloaded()), Shape(new_tree));
}

}  // namespace
}  // namespace vellumark::store
