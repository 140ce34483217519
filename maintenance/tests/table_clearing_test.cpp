// Clearing one table: durable, all-or-nothing, and never another table in its place.

#include "maintenance/table_clearing.h"

#include <gtest/gtest.h>

#include <vector>

#include "maintenance/tests/cp936_texts.h"
#include "store/schemas.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"

namespace vellumark::maintenance {
namespace {

using store::RecordStore;
using store::Status;
using store::testing::MemoryFileSystem;
using store::testing::ReadAll;
using store::testing::Row;
using store::testing::TestOptions;

constexpr char kTagTable[] = "data/taglist.edb";
constexpr char kFileTable[] = "data/filetag.edb";

const std::vector<Row> kTags = {{-1, 0, GONGZUO}, {0, 1, BAOGAO}};
const std::vector<Row> kFiles = {{std::string(32, 'a'), "C:\\a", GONGZUO "+"}};

// A separate store creates and fills both tables and is destroyed on return, so the store under
// test reads them back from the files.
void MakeTables(MemoryFileSystem& fs) {
  RecordStore maker(TestOptions(&fs));
  ASSERT_EQ(maker.CreateTable(kTagTable, store::TagTableFields()), Status::kOk);
  ASSERT_EQ(maker.CreateTable(kFileTable, store::FileTagTableFields()), Status::kOk);
  ASSERT_EQ(maker.OpenTable(kTagTable), Status::kOk);
  for (const Row& row : kTags) ASSERT_TRUE(maker.Add(row));
  ASSERT_EQ(maker.OpenTable(kFileTable), Status::kOk);
  for (const Row& row : kFiles) ASSERT_TRUE(maker.Add(row));
}

// A table's records as a fresh store finds them in the file.
std::vector<Row> RowsInFile(MemoryFileSystem& fs, const char* path) {
  // A fresh read-only store, so the rows come from the file and not from the tested store's
  // memory.
  RecordStore reader(TestOptions(&fs));
  EXPECT_EQ(reader.OpenTable(path, true), Status::kOk);
  return ReadAll(reader);
}

TEST(ClearTableTest, EmptiesTheNamedTableInTheFileAndLeavesTheOtherAndTheFields) {
  MemoryFileSystem fs;
  MakeTables(fs);
  RecordStore store(TestOptions(&fs));
  ASSERT_EQ(store.OpenTable(kTagTable), Status::kOk);
  ASSERT_EQ(store.OpenTable(kFileTable), Status::kOk);
  // The file-tag table was opened last, yet the tag table is current afterwards because ClearTable
  // selects it.
  ASSERT_EQ(ClearTable(store, store::kTagTableName), Status::kOk);
  EXPECT_EQ(store.RecordCount(), 0) << "the cleared table is current";
  // FieldName(3) still gives the tag text field, so clearing keeps the table's fields.
  EXPECT_EQ(store.FieldName(3), store::kTagTextField);
  EXPECT_TRUE(RowsInFile(fs, kTagTable).empty()) << "the clear is in the file when it returns";
  EXPECT_EQ(RowsInFile(fs, kFileTable), kFiles);
  // The cleared table still takes records, and the new one reaches its file.
  ASSERT_TRUE(store.Add(kTags[1]));
  EXPECT_EQ(RowsInFile(fs, kTagTable), (std::vector<Row>{kTags[1]}));
}

TEST(ClearTableTest, TableThatIsNotOpenClearsNothing) {
  MemoryFileSystem fs;
  MakeTables(fs);
  RecordStore store(TestOptions(&fs));
  ASSERT_EQ(store.OpenTable(kFileTable), Status::kOk);
  // With only the file-tag table open, Select fails and nothing is cleared, not even the table
  // that is current.
  EXPECT_EQ(ClearTable(store, store::kTagTableName), Status::kNotFound);
  EXPECT_EQ(RowsInFile(fs, kTagTable), kTags);
  EXPECT_EQ(RowsInFile(fs, kFileTable), kFiles) << "the current file-tag table must not be cleared instead";
}

TEST(ClearTableTest, RefusedWriteLeavesEveryRecordInMemoryAndFile) {
  MemoryFileSystem fs;
  MakeTables(fs);
  RecordStore store(TestOptions(&fs));
  ASSERT_EQ(store.OpenTable(kTagTable), Status::kOk);
  // From here the file system refuses its calls, so the batch cannot commit.
  fs.FailCalls(0, 1000);
  EXPECT_NE(ClearTable(store, store::kTagTableName), Status::kOk);
  // Calls succeed again so that the reads below check what the failed clear left, not a new
  // refusal.
  fs.FailCalls(0, 0);
  EXPECT_EQ(ReadAll(store), kTags);
  EXPECT_EQ(RowsInFile(fs, kTagTable), kTags);
}

TEST(ClearTableTest, PowerCutAtAnyCallLeavesAllRecordsOrNone) {
  // A clean run first counts the mutating calls one clear makes; each of them then becomes a point
  // for a simulated power cut.
  std::int64_t calls = 0;
  {
    MemoryFileSystem fs;
    MakeTables(fs);
    RecordStore store(TestOptions(&fs));
    ASSERT_EQ(store.OpenTable(kTagTable), Status::kOk);
    const std::int64_t before = fs.mutating_calls();
    ASSERT_EQ(ClearTable(store, store::kTagTableName), Status::kOk);
    calls = fs.mutating_calls() - before;
  }
  ASSERT_GT(calls, 0);
  // For every cut point and eight seeds, the clear is interrupted and the file system restarted.
  // The tag table file must then hold all its records or none.
  for (std::int64_t cut = 0; cut < calls; ++cut) {
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE(::testing::Message() << "cut after " << cut << " of " << calls << " calls, seed " << seed);
      MemoryFileSystem fs;
      MakeTables(fs);
      {
        RecordStore store(TestOptions(&fs));
        ASSERT_EQ(store.OpenTable(kTagTable), Status::kOk);
        fs.CrashAfter(cut, seed);
        ClearTable(store, store::kTagTableName);
      }
      // The store was destroyed when its block ended, so its teardown also ran against the crashed
      // file system before the restart.
      fs.Restart();
      const std::vector<Row> rows = RowsInFile(fs, kTagTable);
      EXPECT_TRUE(rows.empty() || rows == kTags) << rows.size() << " records survived";
    }
  }
}

}  // namespace
}  // namespace vellumark::maintenance
