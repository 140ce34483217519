// The result actions: search, forgetting records, copying and moving files, finding moved files
// again on a real folder tree, and the ranking; each with the summary timer selecting the other
// table in between, and the changing ones with a fault at every write.

#include "actions/results.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actions/tests/tables_fixture.h"
#include "fingerprint/tests/md5_oracle.h"
#include "fingerprint/tests/test_files.h"
#include "platform/posix/folder_walker.h"
#include "search/tests/fake_file_operations.h"
#include "store/file_tag_records.h"

namespace vellumark::actions {
namespace {

using fingerprint::testing::OracleMd5Text;
using fingerprint::testing::TempFolder;
using search::testing::FakeFileOperations;
using store::Status;
using testing::Row;
using testing::TableRows;
using testing::TablesFixture;
using testing::TagRow;

// C:\a.txt has two records, k1 and k4; 年度报告 contains 报告 as text but is its own tag. Each tag list
// ends every tag with a plus sign.
const TableRows kRows = {
    .tags = {TagRow(-1, 0, "工作"), TagRow(-1, 1, "报告"), TagRow(-1, 2, "照片")},
    .files = {{"k1", "C:\\a.txt", "工作+报告+"},
              {"k2", "C:\\b.txt", "年度报告+"},
              {"k3", "C:\\c.txt", "照片+"},
              {"k4", "C:\\a.txt", "报告+"}},
};

class ResultsTest : public ::testing::Test {
 protected:
  void SetUp() override { fixture_.Create(kRows); }
  // A progress that lets the summary timer run at every step, as the window's does.
  Progress Timer(std::string_view other) {
    return [this, other](std::size_t, std::size_t, std::string_view) {
      fixture_.TimerSelects(other);
      return true;
    };
  }
  TablesFixture fixture_;
};

TEST_F(ResultsTest, SearchListsThePathsOfRecordsCarryingEveryTagAndRefusesNoTags) {
  struct Case {
    std::vector<std::string> tags;
    Status status;
    std::vector<std::string> paths;
  };
  // 报告 lists C:\b.txt too, whose record holds only 年度报告, so the search matches the tag inside the
  // list text, not whole tags. Paths come one per record in table order, so C:\a.txt shows twice.
  // Only k1 carries both 报告 and 工作.
  const std::vector<Case> cases = {
      {{"报告"}, Status::kOk, {"C:\\a.txt", "C:\\b.txt", "C:\\a.txt"}},
      {{"报告", "工作"}, Status::kOk, {"C:\\a.txt"}},
      {{"旅行"}, Status::kOk, {}},
      {{}, Status::kInvalidArgument, {}},
  };
  for (const Case& c : cases) {
    // The tag table is made current before each search, which must still read the file-tag table.
    fixture_.TimerSelects(store::kTagTableName);
    const SearchOutcome outcome = Search(fixture_.tables().files, c.tags);
    EXPECT_EQ(outcome.status, c.status) << c.tags.size();
    EXPECT_EQ(outcome.paths, c.paths) << c.tags.size();
  }
}

TEST_F(ResultsTest, DeleteForgetsOneRecordPerPathAndAStopKeepsWhatWasDone) {
  const std::vector<std::string> paths = {"C:\\a.txt", "C:\\gone.txt", "C:\\a.txt", "C:\\c.txt"};
  int told = 0;
  const DeleteResultsOutcome outcome = DeleteResults(
      fixture_.tables().files, paths, [&](std::size_t done, std::size_t total, std::string_view) {
        EXPECT_EQ(total, paths.size());
        fixture_.TimerSelects(store::kTagTableName);
        ++told;
        return done < 3;
      });
  EXPECT_GT(told, 0);
  // A stop is no failure: the status stays kOk and the two deletions stay in the table.
  EXPECT_EQ(outcome.status, Status::kOk);
  EXPECT_EQ(outcome.deleted, 2);  // both records of C:\a.txt; C:\gone.txt has none
  EXPECT_EQ(outcome.handled, 3u);
  EXPECT_TRUE(outcome.stopped);
  const TableRows committed = fixture_.Committed();
  EXPECT_EQ(committed.files, (std::vector<Row>{kRows.files[1], kRows.files[2]}));
  EXPECT_EQ(committed.tags, kRows.tags);
}

TEST_F(ResultsTest, CopyTellsEachRefusedSourceByItsPlaceAndGoesOn) {
  FakeFileOperations disk;
  disk.AddFolder("D:\\to");
  disk.AddFile("C:\\a.txt", "A");
  disk.AddFile("C:\\c.txt", "C");
  // The copy into D:\to\c.txt is refused; C:\missing.txt is not on the disk at all.
  disk.Refuse("D:\\to\\c.txt");
  const std::vector<std::string> sources = {"C:\\a.txt", "C:\\missing.txt", "C:\\c.txt"};
  const CopyResultsOutcome outcome = CopyResults(disk, sources, "D:\\to");
  EXPECT_EQ(outcome.copied, 1u);
  ASSERT_EQ(outcome.skipped.size(), 2u);
  // Skips are told by the source's index in the list; only the refused copy's reason is checked
  // here.
  EXPECT_EQ(outcome.skipped[0].index, 1u);
  EXPECT_EQ(outcome.skipped[1].index, 2u);
  EXPECT_EQ(outcome.skipped[1].reason, SkipReason::kCopyFailed);
  ASSERT_NE(disk.Content("D:\\to\\a.txt"), nullptr);
  // Copying never touches the tables.
  EXPECT_EQ(fixture_.Committed(), kRows);
}

TEST_F(ResultsTest, MoveTakesEachRecordAlongAndStopsAtTheFirstRefusal) {
  FakeFileOperations disk;
  disk.AddFolder("D:\\to");
  disk.AddFile("C:\\b.txt", "B");
  disk.AddFile("C:\\c.txt", "C");
  // A file already at the target makes the move of C:\c.txt fail, after C:\b.txt has gone.
  disk.AddFile("D:\\to\\c.txt", "already there");
  const std::vector<std::string> sources = {"C:\\b.txt", "C:\\c.txt"};
  const search::MoveOutcome outcome =
      MoveResults(fixture_.tables().files, disk, sources, "D:\\to", Timer(store::kTagTableName));
  EXPECT_EQ(outcome.stop, search::MoveStop::kMoveFailed);
  EXPECT_EQ(outcome.moved, (std::vector<std::string>{"D:\\to\\b.txt"}));
  std::vector<Row> files = kRows.files;
  // Only k2's path changes, to its new place; k3 keeps C:\c.txt since its file never moved.
  files[1][1] = std::string("D:\\to\\b.txt");
  EXPECT_EQ(fixture_.Committed().files, files);
}

TEST_F(ResultsTest, FindMissingNamesThePathsThatAreGoneAndStopsWhenAsked) {
  FakeFileOperations disk;
  disk.AddFile("C:\\b.txt", "B");
  const std::vector<std::string> paths = {"C:\\a.txt", "C:\\b.txt", "C:\\c.txt"};
  // Only C:\b.txt is on the disk, so indices 0 and 2 are missing.
  EXPECT_EQ(FindMissing(disk, paths, {}).missing, (std::vector<std::size_t>{0, 2}));
  const MissingOutcome stopped =
      FindMissing(disk, paths, [](std::size_t done, std::size_t, std::string_view) { return done < 1; });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.missing, (std::vector<std::size_t>{0}));
}

// The fingerprint as text; the records in these tests are keyed by it, so a file is found again by
// its content.
std::string Md5(std::string_view bytes) { return OracleMd5Text(bytes).value(); }

TEST(FindMovedTest, FilesAreFoundByContentUnderTheFolderAndEveryOtherResultIsSkippedWithItsReason) {
  TempFolder temp;
  const std::string moved = temp.Write("deep/er/report.doc", "report");
  temp.Write("other.txt", "unrelated");
  TablesFixture fixture;
  const std::string folder_key = store::FolderKey("C:\\photos");
  // One record whose content sits deeper in the temp folder, a folder record, and one whose
  // content is nowhere under it.
  fixture.Create({.files = {{Md5("report"), "C:\\old\\report.doc", "报告+"},
                            {folder_key, "C:\\photos", "照片+"},
                            {Md5("lost"), "C:\\lost.txt", "x+"}}});
  platform::PosixFolderWalker walker;
  // C:\nobody.txt has no record at all.
  const std::vector<std::string> missing = {"C:\\old\\report.doc", "C:\\photos", "C:\\lost.txt",
                                            "C:\\nobody.txt"};
  bool listed = false;
  bool matched = false;
  // The first progress follows the folder walk, the second the matching; fingerprints run on two
  // workers.
  const FindMovedOutcome outcome = FindMovedFiles(
      fixture.tables().files, walker, missing, temp.PathOf(""), {.fingerprint_workers = 2},
      [&](std::size_t, std::size_t, std::string_view) {
        listed = true;
        fixture.TimerSelects(store::kTagTableName);
        return true;
      },
      [&](std::size_t done, std::size_t total, std::string_view) {
        EXPECT_LE(done, total);
        matched = true;
        fixture.TimerSelects(store::kTagTableName);
        return true;
      });
  EXPECT_TRUE(listed);
  EXPECT_TRUE(matched);
  ASSERT_EQ(outcome.status, Status::kOk);
  // found has one slot per missing path, holding the new path where one was found.
  ASSERT_EQ(outcome.found.size(), missing.size());
  EXPECT_EQ(outcome.found[0], moved);
  EXPECT_EQ(outcome.report.found, 1u);
  EXPECT_EQ(outcome.report.folders_skipped, 1u);
  EXPECT_EQ(outcome.report.still_missing, (std::vector<std::string>{"C:\\lost.txt", "C:\\nobody.txt"}));
  std::vector<std::pair<std::size_t, SkipReason>> skipped;
  for (const Skipped& each : outcome.skipped) skipped.emplace_back(each.index, each.reason);
  // Each result not found is skipped by its index: the folder record at 1, the lost content at 2,
  // the path with no record at 3.
  EXPECT_EQ(skipped,
            (std::vector<std::pair<std::size_t, SkipReason>>{
                {1, SkipReason::kFolderRecord}, {2, SkipReason::kNotFound}, {3, SkipReason::kNoRecord}}));
  // Only the found record's path is rewritten, to the real file's place.
  EXPECT_EQ(fixture.Committed().files, (std::vector<Row>{{Md5("report"), moved, "报告+"},
                                                         {folder_key, "C:\\photos", "照片+"},
                                                         {Md5("lost"), "C:\\lost.txt", "x+"}}));
}

TEST(FindMovedTest, AStopDuringTheWalkWritesNothingAndSaysWhere) {
  TempFolder temp;
  temp.Write("a/report.doc", "report");
  TablesFixture fixture;
  const TableRows rows = {.files = {{Md5("report"), "C:\\report.doc", "报告+"}}};
  fixture.Create(rows);
  platform::PosixFolderWalker walker;
  const std::vector<std::string> missing = {"C:\\report.doc"};
  const FindMovedOutcome outcome =
      FindMovedFiles(fixture.tables().files, walker, missing, temp.PathOf(""), {},
                     [](std::size_t, std::size_t, std::string_view) { return false; }, {});
  EXPECT_EQ(outcome.status, Status::kOk);
  ASSERT_TRUE(outcome.report.stopped_after.has_value());
  EXPECT_EQ(outcome.found, (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_EQ(fixture.Committed(), rows);
}

TEST_F(ResultsTest, RankingCountsWholeTagsMostUsedFirstAndStopsWhenAsked) {
  // 年度报告 holds 报告 but is another tag, so 报告 counts only its own two.
  const RankOutcome outcome =
      RankTags(fixture_.tables(), Timer(store::kTagTableName), Timer(store::kFileTagTableName), {1, 1});
  EXPECT_EQ(outcome.status, Status::kOk);
  EXPECT_FALSE(outcome.stopped);
  EXPECT_EQ(outcome.rows, (std::vector<search::RankingRow>{{"报告", 2}, {"工作", 1}, {"照片", 1}}));

  const RankOutcome stopped =
      RankTags(fixture_.tables(), {}, [](std::size_t, std::size_t, std::string_view) { return false; });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_TRUE(stopped.rows.empty());
}

TEST(RankingTest, AnEmptyTagTableHasNothingToShow) {
  TablesFixture fixture;
  fixture.Create({.files = {{"k", "C:\\a", "a+"}}});
  // A file record with no tag records still gives no_tags and no rows.
  const RankOutcome outcome = RankTags(fixture.tables(), {}, {});
  EXPECT_TRUE(outcome.no_tags);
  EXPECT_TRUE(outcome.rows.empty());
}

TEST(ResultsFaultTest, AFaultAtAnyWriteLeavesTheTablesAsBefore) {
  const std::vector<std::string> paths = {"C:\\a.txt", "C:\\c.txt"};
  TableRows deleted = kRows;
  // Each path deletes one record, the first with that path in table order: C:\a.txt takes k1 and
  // C:\c.txt takes k3, leaving k2 and k4.
  deleted.files = {kRows.files[1], kRows.files[3]};
  EXPECT_GT(testing::ExpectAllOrNothing(
                kRows, deleted,
                [&](TablesFixture& f) { return DeleteResults(f.tables().files, paths, {}).status; }),
            0);

  // One file, so that its record is the whole change: a refused record write moves it back.
  TableRows moved = kRows;
  moved.files[2][1] = std::string("D:\\c.txt");
  const std::vector<std::string> one = {"C:\\c.txt"};
  EXPECT_GT(testing::ExpectAllOrNothing(
                kRows, moved,
                [&](TablesFixture& f) {
                  FakeFileOperations disk;
                  disk.AddFolder("D:");
                  disk.AddFile("C:\\c.txt", "C");
                  const search::MoveOutcome outcome = MoveResults(f.tables().files, disk, one, "D:", {});
                  const bool file_moved = disk.Content("D:\\c.txt") != nullptr;
                  // The file must sit on D: exactly when the move reported no stop, so a refused
                  // record write leaves it at its source.
                  EXPECT_EQ(file_moved, outcome.stop == search::MoveStop::kNone)
                      << "the file follows its record";
                  // When the move stopped, the record's status is what the helper judges.
                  return outcome.stop == search::MoveStop::kNone ? Status::kOk : outcome.record_status;
                }),
            0);
}

TEST(ResultsFaultTest, AFaultAtAnyWriteOfTheFoundPathsLeavesTheTablesAsBefore) {
  TempFolder temp;
  const std::string a = temp.Write("x/a.txt", "A");
  const std::string b = temp.Write("y/b.txt", "B");
  const TableRows before = {.files = {{Md5("A"), "C:\\a.txt", "a+"}, {Md5("B"), "C:\\b.txt", "b+"}}};
  // Both records are rewritten together; under any fault the committed rows must be all before or
  // all after.
  const TableRows after = {.files = {{Md5("A"), a, "a+"}, {Md5("B"), b, "b+"}}};
  const std::vector<std::string> missing = {"C:\\a.txt", "C:\\b.txt"};
  platform::PosixFolderWalker walker;
  EXPECT_GT(
      testing::ExpectAllOrNothing(
          before, after,
          [&](TablesFixture& f) {
            return FindMovedFiles(f.tables().files, walker, missing, temp.PathOf(""), {}, {}, {}).status;
          }),
      0);
}

}  // namespace
}  // namespace vellumark::actions
