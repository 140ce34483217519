// A write, flush or replace the system refuses: the change reports failure, and the table in
// memory goes back to what its file holds, so the program never shows records the file lacks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/record_store.h"
#include "store/schemas.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"

namespace vellumark::store {
namespace {

using testing::FileTagRow;
using testing::MemoryFileSystem;
using testing::ReadAll;
using testing::Row;
using testing::TestOptions;

constexpr char kPath[] = "filetag.edb";

struct FailureCase {
  const char* name;
  std::int64_t failing_call;  // which mutating call of the change fails
  bool change_may_stay;       // the last flush failed after the commit record was written
};

class IoFailureTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(store_.CreateTable(kPath, FileTagTableFields()), Status::kOk);
    ASSERT_EQ(store_.OpenTable(kPath), Status::kOk);
    ASSERT_TRUE(store_.Add(a_));
  }
  std::vector<Row> FileRows() {
    RecordStore reader(TestOptions(&fs_));
    EXPECT_EQ(reader.OpenTable(kPath, true), Status::kOk);
    return ReadAll(reader);
  }
  // After the failure memory matches the file, and the table takes changes again.
  void ExpectRecovered(const std::vector<Row>& without_change) {
    std::vector<Row> rows = ReadAll(store_);
    EXPECT_EQ(rows, FileRows());
    if (!GetParam().change_may_stay) {
      EXPECT_EQ(rows, without_change);
    }
    ASSERT_TRUE(store_.Add(c_));
    rows.push_back(c_);
    EXPECT_EQ(ReadAll(store_), rows);
    EXPECT_EQ(FileRows(), rows);
  }

  MemoryFileSystem fs_;
  RecordStore store_{TestOptions(&fs_)};
  Row a_ = FileTagRow("a", "C:\\a", "x+");
  Row b_ = FileTagRow("b", "C:\\b", "y+");
  Row c_ = FileTagRow("c", "C:\\c", "z+");
};

TEST_P(IoFailureTest, SingleChangeFailsAndMemoryFollowsTheFile) {
  fs_.FailCalls(GetParam().failing_call, 1);
  EXPECT_FALSE(store_.Add(b_));
  EXPECT_EQ(store_.last_status(), Status::kIoError);
  ExpectRecovered({a_});
}

TEST_P(IoFailureTest, BatchFailsWhole) {
  store_.GoFirst();
  {
    RecordStore::Batch batch(store_);
    ASSERT_TRUE(store_.Write({{kTagsField, std::string("changed+")}}));
    ASSERT_TRUE(store_.Add(b_));
    ASSERT_TRUE(store_.DeleteCurrent());
    fs_.FailCalls(GetParam().failing_call, 1);
    EXPECT_EQ(batch.Commit(), Status::kIoError);
  }
  ExpectRecovered({a_});
}

// A commit is: write the frames, flush, write the meta slot, flush.
INSTANTIATE_TEST_SUITE_P(
    Calls, IoFailureTest,
    ::testing::Values(FailureCase{"FrameWrite", 0, false}, FailureCase{"FirstFlush", 1, false},
                      FailureCase{"MetaSlotWrite", 2, false}, FailureCase{"LastFlush", 3, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(RewriteFailureTest, RefusedReplaceKeepsTheOldFileAndPassword) {
  MemoryFileSystem fs;
  RecordStore store(TestOptions(&fs));
  ASSERT_EQ(store.CreateTable(kPath, FileTagTableFields()), Status::kOk);
  ASSERT_EQ(store.OpenTable(kPath), Status::kOk);
  ASSERT_TRUE(store.Add(FileTagRow("a", "b", "c")));
  const std::vector<std::uint8_t> before = *fs.Contents(kPath);
  // Every call of the rewrite fails in turn; each time the table stays plain and usable.
  // The calls: create the temporary file, write its header, its frame, flush, its meta slot,
  // flush, replace.
  for (std::int64_t call = 0; call < 7; ++call) {
    fs.FailCalls(call, 1);
    EXPECT_NE(store.SetPassword("pw"), Status::kOk) << "call " << call;
    EXPECT_EQ(*fs.Contents(kPath), before) << "call " << call;
    EXPECT_FALSE(store.IsEncrypted(kPath));
    EXPECT_FALSE(fs.Exists("filetag.edb.new")) << "call " << call;
  }
  ASSERT_TRUE(store.Add(FileTagRow("d", "e", "f")));
  EXPECT_EQ(store.RecordCount(), 2);
}

}  // namespace
}  // namespace vellumark::store
