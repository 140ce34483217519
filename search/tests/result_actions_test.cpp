// Forgetting results: the records that deleting the ticked paths removes, checked against deleting
// and purging once per path as the table's plain operations would; one batch for the whole action;
// nothing changed when the store fails.

#include "search/result_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "store/record_store.h"
#include "store/schemas.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"

namespace vellumark::search {
namespace {

using store::RecordStore;
using store::Status;
using store::testing::MemoryFileSystem;
using store::testing::ReadAll;
using store::testing::Row;
using store::testing::TestOptions;

constexpr char kTable[] = "data\\filetag.edb";

std::unique_ptr<RecordStore> OpenWith(MemoryFileSystem& fs, const std::vector<Row>& rows) {
  auto store = std::make_unique<RecordStore>(TestOptions(&fs));
  if (!fs.Exists(kTable)) {
    EXPECT_EQ(store->CreateTable(kTable, store::FileTagTableFields()), Status::kOk);
    EXPECT_EQ(store->OpenTable(kTable), Status::kOk);
    RecordStore::Batch batch(*store);
    for (const Row& row : rows) EXPECT_TRUE(store->Add(row));
  } else {
    EXPECT_EQ(store->OpenTable(kTable), Status::kOk);
  }
  return store;
}

std::vector<Row> Rows(RecordStore& store) {
  EXPECT_TRUE(store.Select(store::kFileTagTableName));
  return ReadAll(store);
}

// Each path as its own step: from the first record, the first that carries the path, deleted and
// purged at once. A plain scan, so the index under test plays no part.
int DeleteOneByOne(RecordStore& store, const std::vector<std::string>& paths) {
  store.Select(store::kFileTagTableName);
  int deleted = 0;
  for (const std::string& path : paths) {
    const bool found = store.GoFirst() && store.Find([&](const store::RecordView& record) {
      return record.Text(store::kPathField) == path;
    });
    if (!found) continue;
    EXPECT_TRUE(store.DeleteCurrent());
    EXPECT_TRUE(store.Purge());
    ++deleted;
  }
  return deleted;
}

TEST(DeleteRecordsByPathTest, LeavesWhatDeletingAndPurgingPathByPathLeaves) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // Few distinct paths, so records share them and paths repeat; two of them no record carries.
    std::vector<Row> rows;
    for (int i = static_cast<int>(rng() % 25); i > 0; --i) {
      rows.push_back({std::to_string(rows.size()), "C:\\p" + std::to_string(rng() % 6), std::string("x+")});
    }
    std::vector<std::string> paths;
    for (int i = static_cast<int>(rng() % 10); i > 0; --i)
      paths.push_back("C:\\p" + std::to_string(rng() % 8));

    MemoryFileSystem expected_fs, actual_fs;
    auto expected = OpenWith(expected_fs, rows);
    auto actual = OpenWith(actual_fs, rows);
    const int expected_deleted = DeleteOneByOne(*expected, paths);
    const DeleteOutcome outcome = DeleteRecordsByPath(*actual, paths);
    ASSERT_EQ(outcome.status, Status::kOk);
    EXPECT_EQ(outcome.deleted, expected_deleted);
    const std::vector<Row> after = Rows(*expected);
    ASSERT_EQ(Rows(*actual), after);
    actual.reset();
    EXPECT_EQ(Rows(*OpenWith(actual_fs, {})), after) << "after reopening";
  }
}

TEST(DeleteRecordsByPathTest, IsOneBatchWhereverThePowerGoes) {
  const std::vector<Row> rows = {{"h0", "C:\\a", "x+"},
                                 {"h1", "C:\\b", "x+"},
                                 {"h2", "C:\\a", "x+"},
                                 {"h3", "C:\\c", "x+"},
                                 {"h4", "C:\\d", "x+"}};
  const std::vector<std::string> paths = {"C:\\a", "C:\\c", "C:\\a", "C:\\d"};
  const std::vector<Row> after = {{"h1", "C:\\b", "x+"}};
  std::int64_t calls = 0;
  {
    MemoryFileSystem fs;
    auto store = OpenWith(fs, rows);
    const std::int64_t before = fs.mutating_calls();
    ASSERT_EQ(DeleteRecordsByPath(*store, paths).deleted, 4);
    calls = fs.mutating_calls() - before;
    ASSERT_EQ(Rows(*store), after);
  }
  ASSERT_GT(calls, 0);
  for (std::int64_t cut = 0; cut <= calls; ++cut) {
    SCOPED_TRACE("power cut after " + std::to_string(cut) + " of " + std::to_string(calls) + " calls");
    MemoryFileSystem fs;
    auto store = OpenWith(fs, rows);
    fs.CrashAfter(cut, static_cast<std::uint64_t>(cut));
    DeleteRecordsByPath(*store, paths);
    store.reset();
    fs.Restart();
    const std::vector<Row> found = Rows(*OpenWith(fs, {}));
    EXPECT_TRUE(found == rows || found == after) << found.size() << " records";
  }
}

// A commit writes its frames, flushes, writes the meta slot and flushes again. A failure before the
// meta slot is written loses the whole action; a failure of the last flush may keep it. Either way
// the outcome says that deleting failed, and memory follows the file.
TEST(DeleteRecordsByPathTest, AFailedCommitIsReportedAndMemoryFollowsTheFile) {
  const std::vector<Row> rows = {{"h0", "C:\\a", "x+"}, {"h1", "C:\\b", "x+"}};
  for (std::int64_t failing = 0; failing < 4; ++failing) {
    SCOPED_TRACE(::testing::Message() << "failing call " << failing);
    MemoryFileSystem fs;
    auto store = OpenWith(fs, rows);
    fs.FailCalls(failing, 1);
    const DeleteOutcome outcome = DeleteRecordsByPath(*store, std::vector<std::string>{"C:\\a", "C:\\b"});
    EXPECT_NE(outcome.status, Status::kOk);
    EXPECT_EQ(outcome.deleted, 0);
    const std::vector<Row> in_memory = Rows(*store);
    if (failing < 3) {
      EXPECT_EQ(in_memory, rows);
    }
    store.reset();
    EXPECT_EQ(Rows(*OpenWith(fs, {})), in_memory);
  }
}

TEST(DeleteRecordsByPathTest, WithoutTheTableReportsIt) {
  RecordStore store;
  const DeleteOutcome outcome = DeleteRecordsByPath(store, std::vector<std::string>{"C:\\a"});
  EXPECT_EQ(outcome.status, Status::kNotFound);
  EXPECT_EQ(outcome.deleted, 0);
}

}  // namespace
}  // namespace vellumark::search
