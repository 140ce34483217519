// Every action that changes several records at once, failed at each write it makes and at each
// allocation: an action that reports failure leaves both tables byte for byte as they were, as the
// store that ran it shows them and as a fresh store reopens them; one that reports success leaves
// what the undisturbed run left.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "maintenance/table_clearing.h"
#include "search/moved_files.h"
#include "search/result_actions.h"
#include "store/file_tag_records.h"
#include "store/memory_tag_tree.h"
#include "store/record_store.h"
#include "store/schemas.h"
#include "store/tag_tree_table.h"
#include "store/tests/failing_allocator.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"

namespace vellumark::store {
namespace {

using testing::FileTagRow;
using testing::MemoryFileSystem;
using testing::ReadAll;
using testing::Row;
using testing::TestOptions;
using vellumark::testing::AllocationFailure;
using vellumark::testing::RefusedAllocations;

constexpr char kTagPath[] = "data/taglist.edb";
constexpr char kFilePath[] = "data/filetag.edb";

MemoryTagTree Tree(std::initializer_list<std::pair<int, const char*>> items) {
  MemoryTagTree tree;
  for (const auto& [parent, text] : items) tree.AddLast(parent, text);
  return tree;
}

// Both tables as every run starts from: five tags, four file-tag records, each table written by
// several commits so that its file is not what a fresh rewrite would give.
void MakeTables(MemoryFileSystem& fs) {
  RecordStore store(TestOptions(&fs));
  ASSERT_EQ(store.CreateTable(kTagPath, TagTableFields()), Status::kOk);
  ASSERT_EQ(store.CreateTable(kFilePath, FileTagTableFields()), Status::kOk);
  ASSERT_EQ(store.OpenTable(kTagPath), Status::kOk);
  ASSERT_EQ(store.OpenTable(kFilePath), Status::kOk);
  ASSERT_EQ(
      SaveTagTree(store, Tree({{kNoItem, "工作"}, {0, "报告"}, {0, "会议"}, {kNoItem, "照片"}, {3, "旅行"}})),
      Status::kOk);
  ASSERT_TRUE(store.Select(kFileTagTableName));
  for (const Row& row :
       {FileTagRow("k1", "C:\\a.txt", "工作+"), FileTagRow("k2", "C:\\b.txt", "照片+"),
        FileTagRow("k3", "C:\\c.txt", "工作+照片+"), FileTagRow("k4", "C:\\d.txt", "报告+")}) {
    ASSERT_TRUE(store.Add(row));
  }
}

// Built before any allocation fails, so that the cases' own data does not run out of memory.
const MemoryTagTree kNewTree =
    Tree({{kNoItem, "甲"}, {0, "乙"}, {1, "丙"}, {kNoItem, "丁"}, {3, "戊"}, {3, "己"}});
const std::vector<TagTarget> kTargets = {{"k2", "C:\\b.txt"}, {"k8", "C:\\new1.txt"}, {"k9", "C:\\new2.txt"}};
const std::vector<std::string> kDeletedPaths = {"C:\\a.txt", "C:\\c.txt", "C:\\gone.txt"};
const std::vector<search::MissingResult> kMissing = {{"C:\\a.txt", search::MissingResult::Kind::kFile, "k1"},
                                                     {"C:\\d.txt", search::MissingResult::Kind::kFile, "k4"}};
const std::vector<std::optional<std::string>> kFound = {"D:\\moved\\a.txt", "D:\\moved\\d.txt"};

struct Action {
  const char* name;
  std::function<Status(RecordStore&)> run;
};
void PrintTo(const Action& a, std::ostream* out) { *out << a.name; }

const Action kActions[] = {
    {"SaveTagTree", [](RecordStore& s) { return SaveTagTree(s, kNewTree); }},
    {"SaveTagTreeWithLabel", [](RecordStore& s) { return SaveTagTreeWithLabel(s, kNewTree, 4, "改名"); }},
    {"AssignTags", [](RecordStore& s) { return AssignTags(s, kTargets, "新+标签+"); }},
    {"DeleteResults", [](RecordStore& s) { return search::DeleteRecordsByPath(s, kDeletedPaths).status; }},
    {"WriteFoundPaths", [](RecordStore& s) { return search::WriteFoundPaths(s, kMissing, kFound); }},
    {"ClearFileTagTable", [](RecordStore& s) { return maintenance::ClearTable(s, kFileTagTableName); }},
};

// What a table holds: its file's bytes and its records.
struct Snapshot {
  std::vector<std::uint8_t> tag_file, file_file;
  std::vector<Row> tag_rows, file_rows;
  bool operator==(const Snapshot&) const = default;
};

std::vector<Row> RowsOf(RecordStore& store, const char* name) {
  EXPECT_TRUE(store.Select(name));
  return ReadAll(store);
}

// The tables as a fresh start of the program finds them.
Snapshot Reopened(MemoryFileSystem& fs) {
  Snapshot snapshot{*fs.Contents(kTagPath), *fs.Contents(kFilePath), {}, {}};
  RecordStore reader(TestOptions(&fs));
  EXPECT_EQ(reader.OpenTable(kTagPath, true), Status::kOk);
  EXPECT_EQ(reader.OpenTable(kFilePath, true), Status::kOk);
  snapshot.tag_rows = RowsOf(reader, kTagTableName);
  snapshot.file_rows = RowsOf(reader, kFileTagTableName);
  return snapshot;
}

enum class Fault { kWrite, kAllocationOnce, kAllocationsExhausted };

class ActionFailureTest : public ::testing::TestWithParam<std::tuple<Action, Fault>> {
 protected:
  const Action& TheAction() const { return std::get<0>(GetParam()); }
  Fault TheFault() const { return std::get<1>(GetParam()); }

  // A store over a fresh copy of the prepared tables, both open.
  std::unique_ptr<RecordStore> Start(MemoryFileSystem& fs) {
    fs.SetContents(kTagPath, *prepared_.Contents(kTagPath));
    fs.SetContents(kFilePath, *prepared_.Contents(kFilePath));
    auto store = std::make_unique<RecordStore>(TestOptions(&fs));
    EXPECT_EQ(store->OpenTable(kTagPath), Status::kOk);
    EXPECT_EQ(store->OpenTable(kFilePath), Status::kOk);
    return store;
  }

  // Runs the action with the fault armed at `at`; false once the fault no longer strikes. An
  // allocation failure the action itself meets outside the store is a failed action too.
  bool RunFailing(RecordStore& store, MemoryFileSystem& fs, std::int64_t at, Status* result) {
    *result = Status::kOk;
    if (TheFault() == Fault::kWrite) {
      const std::int64_t start = fs.mutating_calls();
      fs.FailCalls(at, 1);
      *result = TheAction().run(store);
      fs.FailCalls(0, 0);
      return fs.mutating_calls() - start > at;
    }
    std::int64_t refused = 0;
    {
      AllocationFailure failure(at, TheFault() == Fault::kAllocationsExhausted);
      try {
        *result = TheAction().run(store);
      } catch (const std::bad_alloc&) {
        *result = Status::kOutOfMemory;
      }
      refused = RefusedAllocations();
    }
    return refused > 0;
  }

  MemoryFileSystem prepared_;
};

TEST_P(ActionFailureTest, AFailedActionLeavesBothTablesByteForByte) {
  MakeTables(prepared_);
  ASSERT_FALSE(HasFatalFailure());
  Snapshot before, after;
  {
    MemoryFileSystem fs;
    auto store = Start(fs);
    before = Reopened(fs);
    ASSERT_EQ(TheAction().run(*store), Status::kOk);
    store.reset();
    after = Reopened(fs);
    ASSERT_FALSE(after == before) << "the action must change something";
  }
  int failed_runs = 0;
  for (std::int64_t at = 0;; ++at) {
    ASSERT_LT(at, 100000) << "the fault never stopped striking";
    SCOPED_TRACE("fault at " + std::to_string(at));
    MemoryFileSystem fs;
    auto store = Start(fs);
    Status result;
    if (!RunFailing(*store, fs, at, &result)) {
      EXPECT_EQ(result, Status::kOk);
      break;
    }
    if (result == Status::kOk) {
      store.reset();
      EXPECT_TRUE(Reopened(fs) == after);
      continue;
    }
    ++failed_runs;
    // The store that ran the action shows the old records, and takes the action once the fault is gone.
    EXPECT_EQ(RowsOf(*store, kTagTableName), before.tag_rows);
    EXPECT_EQ(RowsOf(*store, kFileTagTableName), before.file_rows);
    const Snapshot reopened = Reopened(fs);
    EXPECT_TRUE(reopened.tag_file == before.tag_file);
    EXPECT_TRUE(reopened.file_file == before.file_file);
    EXPECT_EQ(reopened.tag_rows, before.tag_rows);
    EXPECT_EQ(reopened.file_rows, before.file_rows);
    ASSERT_EQ(TheAction().run(*store), Status::kOk);
    store.reset();
    EXPECT_EQ(Reopened(fs).tag_rows, after.tag_rows);
    EXPECT_EQ(Reopened(fs).file_rows, after.file_rows);
    if (HasFailure()) break;
  }
  EXPECT_GT(failed_runs, 0) << "no fault made the action fail";
}

INSTANTIATE_TEST_SUITE_P(Actions, ActionFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kActions),
                                            ::testing::Values(Fault::kWrite, Fault::kAllocationOnce,
                                                              Fault::kAllocationsExhausted)),
                         [](const ::testing::TestParamInfo<std::tuple<Action, Fault>>& info) {
                           const Fault fault = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param).name) +
                                  (fault == Fault::kWrite            ? "_Write"
                                   : fault == Fault::kAllocationOnce ? "_AllocationOnce"
                                                                     : "_Exhausted");
                         });

// A table of another field layout is refused before the tag tree save clears it.
TEST(TagTreeSaveTest, RefusesAWrongFieldLayoutBeforeChangingAnything) {
  MemoryFileSystem fs;
  RecordStore store(TestOptions(&fs));
  ASSERT_EQ(store.CreateTable(kTagPath, FileTagTableFields()), Status::kOk);
  ASSERT_EQ(store.OpenTable(kTagPath), Status::kOk);
  ASSERT_TRUE(store.Add(FileTagRow("k1", "p1", "t+")));
  ASSERT_TRUE(store.Add(FileTagRow("k2", "p2", "t+")));
  const std::vector<std::uint8_t> file = *fs.Contents(kTagPath);
  const std::vector<Row> rows = ReadAll(store);
  EXPECT_EQ(SaveTagTree(store, kNewTree), Status::kInvalidArgument);
  EXPECT_EQ(SaveTagTreeWithLabel(store, kNewTree, 0, "x"), Status::kInvalidArgument);
  EXPECT_EQ(ReadAll(store), rows);
  EXPECT_TRUE(*fs.Contents(kTagPath) == file);
}

}  // namespace
}  // namespace vellumark::store
