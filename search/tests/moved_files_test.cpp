// Finding moved files again: which record a missing result stands for, which found file it takes
// (the first in walk order, copies noted), the one batch that writes the new paths, and the whole
// road over real files moved and renamed in a real folder tree.

#include "search/moved_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fingerprint/fingerprint.h"
#include "fingerprint/parallel_fingerprints.h"
#include "fingerprint/tests/test_files.h"
#include "platform/posix/folder_walker.h"
#include "store/file_tag_records.h"
#include "store/record_store.h"
#include "store/schemas.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"

namespace vellumark::search {
namespace {

using Kind = MissingResult::Kind;
using store::RecordStore;
using store::Status;
using store::testing::FileTagRow;
using store::testing::MemoryFileSystem;
using store::testing::ReadAll;
using store::testing::Row;
using store::testing::TestOptions;

// The file-tag table's file in the memory file system; once opened, the tests reach the table
// through store::kFileTagTableName instead of this path.
constexpr char kTable[] = "data\\filetag.edb";

// Keeps one memory file system for the whole test, so a store opened again or by Committed reads
// what earlier stores wrote. Open must run before Rows, and Committed leaves store_ empty.
class MovedFilesTest : public ::testing::Test {
 protected:
  void Open(const std::vector<Row>& rows) {
    store_ = std::make_unique<RecordStore>(TestOptions(&fs_));
    ASSERT_EQ(store_->CreateTable(kTable, store::FileTagTableFields()), Status::kOk);
    ASSERT_EQ(store_->OpenTable(kTable), Status::kOk);
    // All starting rows go in one committed batch, so the file already holds the starting state
    // before the action under test runs.
    RecordStore::Batch batch(*store_);
    for (const Row& row : rows) ASSERT_TRUE(store_->Add(row));
    ASSERT_EQ(batch.Commit(), Status::kOk);
  }
  std::vector<Row> Rows() {
    EXPECT_TRUE(store_->Select(store::kFileTagTableName));
    return ReadAll(*store_);
  }
  // The table as a fresh store reads it from the file: only what was committed. Closes ours first.
  std::vector<Row> Committed() {
    // Dropping our store first means the fresh one sees only the file, not memory. Rows cannot be
    // called after this without another Open.
    store_.reset();
    RecordStore fresh(TestOptions(&fs_));
    EXPECT_EQ(fresh.OpenTable(kTable), Status::kOk);
    return ReadAll(fresh);
  }

  MemoryFileSystem fs_;
  std::unique_ptr<RecordStore> store_;
};

TEST_F(MovedFilesTest, EachMissingPathStandsForItsRecordFolderRecordsAndGoneRecordsAreTold) {
  const std::string folder = "C:\\photos";
  Open({FileTagRow("k1", "C:\\a.txt", "x+"), FileTagRow(store::FolderKey(folder), folder, "y+"),
        FileTagRow("k2", "C:\\twice.txt", "x+"), FileTagRow("k3", "C:\\twice.txt", "z+")});
  // Leaves the tag table selected, so LookUpMissing has to select the file-tag table itself.
  store_->Select(store::kTagTableName);  // as the summary timer leaves it
  // Two records carry twice.txt. Its first listing takes k2, the second takes k3, and the third
  // finds no unclaimed record, so it is kNoRecord like gone.txt. The folder path finds the record
  // keyed by FolderKey(folder), as kFolder.
  const std::vector<std::string> paths = {"C:\\a.txt", folder, "C:\\twice.txt", "C:\\gone.txt", "C:\\twice.txt",
                                          "C:\\twice.txt"};
  const std::vector<MissingResult> missing = LookUpMissing(*store_, paths);
  ASSERT_EQ(missing.size(), paths.size());
  const std::vector<std::pair<Kind, std::string>> expected = {
      {Kind::kFile, "k1"}, {Kind::kFolder, store::FolderKey(folder)}, {Kind::kFile, "k2"},
      {Kind::kNoRecord, ""}, {Kind::kFile, "k3"}, {Kind::kNoRecord, ""}};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(missing[i].path, paths[i]);
    EXPECT_EQ(missing[i].kind, expected[i].first) << i;
    EXPECT_EQ(missing[i].key, expected[i].second) << i;
  }
}

// Traced: ka appears at n\3 and n\5, so old\a and old\a2 both take n\3 and are noted as having
// copies. kb appears at n\1 and n\6, so old\b takes n\1. kc matches nothing, and the folder and
// recordless results stay nullopt.
TEST(MatchByContentTest, TheFirstFileInWalkOrderWinsAndCopiesAreNoted) {
  const std::vector<MissingResult> missing = {
      {"old\\a", Kind::kFile, "ka"}, {"old\\b", Kind::kFile, "kb"}, {"old\\c", Kind::kFile, "kc"},
      {"old\\dir", Kind::kFolder, "kd"}, {"old\\none", Kind::kNoRecord, ""}, {"old\\a2", Kind::kFile, "ka"}};
  const std::vector<std::string> files = {"n\\1", "n\\2", "n\\3", "n\\4", "n\\5", "n\\6"};
  // "kd" is on disk too: a folder record still is not found by it. The empty fingerprint of an
  // unreadable file matches nothing, not even a result without a record.
  const std::vector<std::string> fingerprints = {"kb", "", "ka", "kd", "ka", "kb"};
  const ContentMatches matches = MatchByContent(missing, files, fingerprints);
  const std::vector<std::optional<std::string>> expected = {"n\\3", "n\\1", std::nullopt, std::nullopt,
                                                            std::nullopt, "n\\3"};
  EXPECT_EQ(matches.found, expected);
  EXPECT_EQ(matches.with_copies, (std::vector<std::string>{"old\\a", "old\\b", "old\\a2"}));

  // Stopped after three files: only those were looked at.
  const ContentMatches partial = MatchByContent(missing, files, std::span(fingerprints).first(3));
  EXPECT_EQ(partial.found[0], "n\\3");
  EXPECT_EQ(partial.found[1], "n\\1");
  EXPECT_TRUE(partial.with_copies.empty());
}

TEST_F(MovedFilesTest, FoundPathsGoIntoTheirOwnRecordsInOneBatchWhereverThePowerGoes) {
  // Two records share a key under different paths; only the one that was listed moves.
  const std::vector<Row> before = {FileTagRow("k1", "C:\\old\\a.txt", "x+"), FileTagRow("k2", "C:\\b.txt", "y+"),
                                   FileTagRow("k1", "C:\\still\\a.txt", "z+"), FileTagRow("k3", "C:\\c.txt", "w+")};
  const std::vector<MissingResult> missing = {{"C:\\still\\a.txt", Kind::kFile, "k1"},
                                              {"C:\\b.txt", Kind::kFile, "k2"},
                                              {"C:\\c.txt", Kind::kFile, "k3"}};
  // nullopt leaves b.txt's record untouched. The other two take the new paths, and each keeps its
  // own tag list.
  const std::vector<std::optional<std::string>> found = {"D:\\new\\a.txt", std::nullopt, "D:\\c.txt"};
  const std::vector<Row> after = {FileTagRow("k1", "C:\\old\\a.txt", "x+"), FileTagRow("k2", "C:\\b.txt", "y+"),
                                  FileTagRow("k1", "D:\\new\\a.txt", "z+"), FileTagRow("k3", "D:\\c.txt", "w+")};
  Open(before);
  // The difference in mutating calls is how many file-system calls the write takes, and it bounds
  // the cuts tried below.
  const std::int64_t calls_before = fs_.mutating_calls();
  ASSERT_EQ(WriteFoundPaths(*store_, missing, found), Status::kOk);
  const std::int64_t calls = fs_.mutating_calls() - calls_before;
  EXPECT_EQ(Rows(), after);
  EXPECT_EQ(Committed(), after);
  for (std::int64_t cut = 0; cut < calls; ++cut) {
    SCOPED_TRACE("power cut after " + std::to_string(cut) + " of " + std::to_string(calls) + " calls");
    // A new file system for each cut, so every run starts from the same committed starting rows.
    fs_ = MemoryFileSystem();
    Open(before);
    fs_.CrashAfter(cut, static_cast<std::uint64_t>(cut));
    // The status is ignored because the crash is expected to break the write somewhere inside it.
    WriteFoundPaths(*store_, missing, found);
    store_.reset();
    fs_.Restart();
    const std::vector<Row> committed = Committed();
    // Whatever the cut, the reopened file holds either none of the new paths or all of them.
    EXPECT_TRUE(committed == before || committed == after) << committed.size() << " records";
  }
}

TEST(MovedReportTextTest, SaysWhatWasFoundMissedSkippedAndHowFarItGot) {
  MovedReport report;
  report.found = 2;
  for (int i = 0; i < 12; ++i) report.still_missing.push_back("C:\\gone" + std::to_string(i) + ".txt");
  report.folders_skipped = 3;
  report.copies = true;
  report.stopped_after = std::pair<std::size_t, std::size_t>{40, 100};
  // With a limit of ten names, gone0 to gone9 are listed and the remaining two are summarised as 2
  // more. stopped_after {40, 100} is reported as 40 of 100 files looked at.
  const std::string text = MovedReportText(report, 10);
  for (const char* part : {"找回 2 个", "仍未找到 12 个", "C:\\gone9.txt", "另有 2 个", "跳过 3 个文件夹记录",
                           "多个副本", "在 100 个文件中查看了 40 个"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(text.find("C:\\gone10.txt"), std::string::npos) << "the list is cut after ten names";

  // A report with nothing missing, no skipped folders and no copies must leave out those three
  // parts. It uses the default name limit.
  const std::string clean = MovedReportText(MovedReport{1, {}, 0, false, 0, 0, std::nullopt});
  EXPECT_EQ(clean.find("仍未找到"), std::string::npos);
  EXPECT_EQ(clean.find("跳过"), std::string::npos);
  EXPECT_EQ(clean.find("副本"), std::string::npos);
}

// The whole road on real files: tagged, moved and renamed outside the program, found again.
TEST(FindMovedOnDiskTest, FilesMovedAndRenamedIntoNestedFoldersAreFoundAgain) {
  // Real files in a temporary folder, so the walker and the fingerprints work on disk, while the
  // store still uses the memory file system.
  fingerprint::testing::TempFolder disk;
  const std::string small = fingerprint::testing::RandomBytes(5000, 1);
  const std::string large = fingerprint::testing::RandomBytes(250000, 2);
  // This content is written twice under new, as copy1.txt and z/copy2.txt. keys[2] comes from the
  // copy2 file, but both copies have the same fingerprint.
  const std::string copied = fingerprint::testing::RandomBytes(700, 3);
  const std::vector<std::string> old_paths = {disk.PathOf("old/small.txt"), disk.PathOf("old/large.bin"),
                                              disk.PathOf("old/copied.txt"), disk.PathOf("old/lost.txt")};
  const std::vector<std::string> keys = {fingerprint::FileFingerprint(disk.Write("new/a/b/报告.txt", small)),
                                         fingerprint::FileFingerprint(disk.Write("new/大文件.bin", large)),
                                         fingerprint::FileFingerprint(disk.Write("new/z/copy2.txt", copied)),
                                         std::string(32, '0')};
  disk.Write("new/copy1.txt", copied);
  disk.Write("new/other.txt", "unrelated");

  MemoryFileSystem fs;
  RecordStore store(TestOptions(&fs));
  ASSERT_EQ(store.CreateTable(kTable, store::FileTagTableFields()), Status::kOk);
  ASSERT_EQ(store.OpenTable(kTable), Status::kOk);
  for (std::size_t i = 0; i < old_paths.size(); ++i) ASSERT_TRUE(store.Add(FileTagRow(keys[i], old_paths[i], "t+")));

  const std::vector<MissingResult> missing = LookUpMissing(store, old_paths);
  platform::PosixFolderWalker walker;
  // Lists every file under new, since the filter accepts all of them. The order of this listing
  // decides which copy a record takes.
  const platform::FolderListing listing =
      walker.ListFiles(disk.PathOf("new"), [](std::size_t, std::string_view) { return true; });
  const fingerprint::FingerprintRun run =
      fingerprint::ComputeFingerprints(listing.files, 2, [](std::size_t) { return true; });
  const ContentMatches matches = MatchByContent(missing, listing.files, run.fingerprints);
  ASSERT_EQ(WriteFoundPaths(store, missing, matches.found), Status::kOk);

  // lost.txt has no file with its content under new, so its record keeps its old path.
  const std::vector<Row> expected = {FileTagRow(keys[0], disk.PathOf("new/a/b/报告.txt"), "t+"),
                                     FileTagRow(keys[1], disk.PathOf("new/大文件.bin"), "t+"),
                                     FileTagRow(keys[2], disk.PathOf("new/copy1.txt"), "t+"),
                                     FileTagRow(keys[3], old_paths[3], "t+")};
  // new/copy1.txt comes before new/z/copy2.txt in the walk, so the copied file's record takes
  // copy1.
  EXPECT_EQ(ReadAll(store), expected) << "the copy nearest the chosen folder wins";
  // Only copied.txt's old path is noted, because only its content was found more than once.
  EXPECT_EQ(matches.with_copies, std::vector<std::string>{old_paths[2]});
}

}  // namespace
}  // namespace vellumark::search
