// The store on the platform's own file system: locking, replacing an open table's file during a
// password change or compaction, and reading back after a real close.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "store/file_seam.h"
#include "store/record_store.h"
#include "store/schemas.h"
#include "store/tests/store_test_support.h"

namespace vellumark::store {
namespace {

using testing::FileTagRow;
using testing::ReadAll;
using testing::Row;

class DiskStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() / ("vm_store_test_" + std::to_string(random()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "filetag.edb").string();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  StoreOptions Options() const {
    StoreOptions options;
    options.kdf_iterations = testing::kTestIterations;
    options.compact_min_bytes = 4096;
    return options;
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(DiskStoreTest, RecordsLocksAndPasswordsOnARealFile) {
  RecordStore store(Options());
  ASSERT_EQ(store.CreateTable(path_, FileTagTableFields()), Status::kOk);
  ASSERT_EQ(store.OpenTable(path_), Status::kOk);
  std::vector<Row> want;
  {
    RecordStore::Batch batch(store);
    for (int i = 0; i < 100; ++i) {
      want.push_back(FileTagRow(std::to_string(i), "C:\\文件\\" + std::to_string(i), "标签+"));
      ASSERT_TRUE(store.Add(want.back()));
    }
    ASSERT_EQ(batch.Commit(), Status::kOk);
  }
  RecordStore other_process(Options());
  EXPECT_EQ(other_process.OpenTable(path_), Status::kLocked);

  // The file is replaced while this store holds it open, and must stay locked afterwards.
  ASSERT_EQ(store.SetPassword("口令"), Status::kOk);
  EXPECT_TRUE(other_process.IsEncrypted(path_));
  EXPECT_EQ(other_process.OpenTable(path_, false, "口令"), Status::kLocked);
  // Rewrites of one record pile up dead bytes until compaction replaces the file again.
  for (int round = 0; round < 100; ++round) {
    store.GoFirst();
    want[0][2] = std::string(200, static_cast<char>('a' + round % 26));
    ASSERT_TRUE(store.Write({{kTagsField, want[0][2]}}));
  }
  EXPECT_LT(std::filesystem::file_size(path_), 40000u);
  store.CloseAll();

  EXPECT_EQ(other_process.OpenTable(path_, true, "口令"), Status::kOk);
  EXPECT_EQ(ReadAll(other_process), want);
  other_process.CloseAll();
  ASSERT_EQ(store.OpenTable(path_, false, "口令"), Status::kOk);
  ASSERT_EQ(store.SetPassword(""), Status::kOk);
  store.CloseAll();
  EXPECT_FALSE(store.IsEncrypted(path_));
  ASSERT_EQ(store.OpenTable(path_), Status::kOk);
  EXPECT_EQ(ReadAll(store), want);
  store.CloseAll();
  // Only the table file is left: no temporary file from the rewrites.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace vellumark::store
