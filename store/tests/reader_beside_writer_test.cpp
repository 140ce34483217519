// A reader of the tables (the console program) beside the window, which holds them for writing all
// the while: the window's commits, compactions and password changes must succeed with the reader
// there, and the reader must only ever see a whole commit.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "store/record_store.h"
#include "store/schemas.h"
#include "store/tests/store_test_support.h"

namespace vellumark::store {
namespace {

using testing::FileTagRow;
using testing::ReadAll;
using testing::Row;

constexpr char kPassword[] = "口令";

class ReaderBesideWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() / ("vm_reader_test_" + std::to_string(random()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "filetag.edb").string();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  static StoreOptions Options() {
    StoreOptions options;
    options.kdf_iterations = testing::kTestIterations;
    options.compact_min_bytes = 4096;  // small, so that rewrites soon compact the file
    return options;
  }
  // Adds `count` records of one commit, each naming the commit in its tags.
  static void CommitRows(RecordStore& store, int commit, int count, std::vector<Row>* state) {
    RecordStore::Batch batch(store);
    for (int i = 0; i < count; ++i) {
      state->push_back(FileTagRow(std::to_string(commit) + "-" + std::to_string(i),
                                  "C:\\文件\\" + std::to_string(i), "第" + std::to_string(commit) + "批+"));
      ASSERT_TRUE(store.Add(state->back()));
    }
    ASSERT_EQ(batch.Commit(), Status::kOk);
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(ReaderBesideWriterTest, WriterCommitsCompactsAndChangesPasswordWhileReadersKeepTheirState) {
  RecordStore window(Options());
  ASSERT_EQ(window.CreateTable(path_, FileTagTableFields()), Status::kOk);
  ASSERT_EQ(window.OpenTable(path_), Status::kOk);
  std::vector<Row> state;
  CommitRows(window, 1, 50, &state);
  const std::vector<Row> first = state;

  RecordStore early_reader(Options());
  ASSERT_EQ(early_reader.OpenTable(path_, true), Status::kOk);
  CommitRows(window, 2, 50, &state);
  const std::vector<Row> second = state;
  RecordStore late_reader(Options());
  ASSERT_EQ(late_reader.OpenTable(path_, true), Status::kOk);
  EXPECT_EQ(ReadAll(early_reader), first);
  EXPECT_EQ(ReadAll(late_reader), second);

  // The writer lock holds beside the readers.
  RecordStore second_writer(Options());
  EXPECT_EQ(second_writer.OpenTable(path_), Status::kLocked);

  // Rewrites of one record pile up dead bytes until compaction puts a new file in place.
  // Without a compaction the file would grow by every rewrite's 200 bytes.
  const std::uintmax_t before = std::filesystem::file_size(path_);
  constexpr int kRewrites = 60;
  for (int round = 0; round < kRewrites; ++round) {
    window.GoFirst();
    state[0][2] = std::string(200, static_cast<char>('a' + round % 26));
    ASSERT_TRUE(window.Write({{kTagsField, state[0][2]}})) << round;
  }
  EXPECT_LT(std::filesystem::file_size(path_), before + kRewrites * 200 / 2)
      << "compaction never replaced the file";
  EXPECT_EQ(ReadAll(window), state);

  ASSERT_EQ(window.SetPassword(kPassword), Status::kOk);
  EXPECT_TRUE(second_writer.IsEncrypted(path_));
  EXPECT_EQ(second_writer.OpenTable(path_, false, kPassword), Status::kLocked);
  CommitRows(window, 3, 10, &state);

  EXPECT_EQ(ReadAll(early_reader), first);
  EXPECT_EQ(ReadAll(late_reader), second);
  RecordStore new_reader(Options());
  ASSERT_EQ(new_reader.OpenTable(path_, true, kPassword), Status::kOk);
  EXPECT_EQ(ReadAll(new_reader), state);

  early_reader.CloseAll();
  late_reader.CloseAll();
  new_reader.CloseAll();
  window.CloseAll();
  // With every reader gone, the files they kept leave nothing behind.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"filetag.edb"});
}

// Readers open and read again and again while the writer commits and compacts on another thread;
// every state a reader sees must be whole: commit k's records all there, none of commit k + 1.
TEST_F(ReaderBesideWriterTest, ReadersOnAnotherThreadOnlySeeWholeCommits) {
  constexpr int kCommits = 40;
  constexpr int kRowsPerCommit = 25;
  RecordStore window(Options());
  ASSERT_EQ(window.CreateTable(path_, FileTagTableFields()), Status::kOk);
  ASSERT_EQ(window.OpenTable(path_), Status::kOk);
  std::vector<Row> state;
  CommitRows(window, 0, kRowsPerCommit, &state);

  std::atomic<bool> writing{true};
  std::atomic<int> committed{0};
  std::thread writer([&] {
    for (int commit = 1; commit <= kCommits; ++commit) {
      // Each commit also rewrites the first record, so that dead bytes grow and compaction runs.
      RecordStore::Batch batch(window);
      window.GoFirst();
      for (int k = 0; k < 10; ++k) window.Write({{kTagsField, std::string(300, static_cast<char>('a' + k))}});
      for (int i = 0; i < kRowsPerCommit; ++i) {
        window.Add({std::to_string(commit) + "-" + std::to_string(i), "C:\\文件",
                    "第" + std::to_string(commit) + "批+"});
      }
      if (batch.Commit() != Status::kOk) break;
      committed = commit;
    }
    writing = false;
  });

  int reads = 0;
  std::vector<std::string> faults;
  while (writing || reads == 0) {
    RecordStore reader(Options());
    const Status opened = reader.OpenTable(path_, true);
    if (opened != Status::kOk) {
      faults.push_back(std::string("open: ") + StatusName(opened));
      continue;
    }
    const std::vector<Row> rows = ReadAll(reader);
    ++reads;
    if (rows.empty() || rows.size() % kRowsPerCommit != 0) {
      faults.push_back("torn: " + std::to_string(rows.size()) + " records");
      continue;
    }
    for (std::size_t i = kRowsPerCommit; i < rows.size(); ++i) {
      const std::string want = "第" + std::to_string(i / kRowsPerCommit) + "批+";
      if (std::get<std::string>(rows[i][2]) != want)
        faults.push_back("record " + std::to_string(i) + " out of place");
    }
  }
  writer.join();
  EXPECT_EQ(committed, kCommits);
  EXPECT_GT(reads, 0);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, first: " << faults.front();
  EXPECT_EQ(window.RecordCount(), kRowsPerCommit * (kCommits + 1));
}

}  // namespace
}  // namespace vellumark::store
