// The database panel's actions: clearing one table without touching the other, the text export
// through the text-file seam, and one password for both tables, each with a fault at every write.

#include "actions/database.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/tests/tables_fixture.h"
#include "maintenance/tests/memory_text_files.h"

namespace vellumark::actions {
namespace {

using maintenance::ExportResult;
using maintenance::testing::MemoryTextFiles;
using store::Status;
using testing::Row;
using testing::TableRows;
using testing::TablesFixture;
using testing::TagRow;

const TableRows kRows = {
    .tags = {TagRow(-1, 0, "工作"), TagRow(0, 1, "报,告")},
    .files = {{"k1", "C:\\a.txt", "工作+"}},
};

TEST(ClearTableTest, EmptiesOnlyItsOwnTableWhicheverIsCurrent) {
  // Runs once clearing the tag table and once clearing the file-tag table, each time after the
  // timer has selected the other one, so ClearTable must select its own table rather than act on
  // whichever is current.
  for (const bool tags : {true, false}) {
    TablesFixture fixture;
    fixture.Create(kRows);
    fixture.TimerSelects(tags ? store::kFileTagTableName : store::kTagTableName);
    EXPECT_EQ(ClearTable(tags ? fixture.tables().tags : fixture.tables().files), Status::kOk);
    // Only the cleared table's records go; the other table's committed rows stay exactly as
    // created.
    TableRows expected = kRows;
    (tags ? expected.tags : expected.files).clear();
    EXPECT_EQ(fixture.Committed(), expected) << tags;
  }
  TablesFixture fixture;
  fixture.Create(kRows);
  // A handle on a table name that was never opened: the clear is refused with kNotFound and
  // neither real table changes.
  StoreTable closed(fixture.store(), "closed");
  EXPECT_EQ(ClearTable(closed), Status::kNotFound);
  EXPECT_EQ(fixture.Committed(), kRows);
}

TEST(ExportTableTest, WritesTheTablesLinesAndTellsEachRefusal) {
  struct Case {
    const char* what;
    bool refuse_open;
    bool encrypted;
    ExportResult result;
    std::optional<std::string> text;
  };
  // A refused text file leaves no file at all, hence nullopt, while an encrypted table yields
  // kEncrypted with the text file present but empty.
  const std::vector<Case> cases = {
      // Both tables are open, so the export's own open fails and no header line is written.
      {"open tables", false, false, ExportResult::kWritten, "-1,0,工作\r\n0,1,报,告\r\n"},
      {"text file refused", true, false, ExportResult::kCannotOpenTextFile, std::nullopt},
      {"encrypted", false, true, ExportResult::kEncrypted, ""},
  };
  for (const Case& c : cases) {
    TablesFixture fixture;
    fixture.Create(kRows);
    if (c.encrypted) {
      // The old password is empty and no progress is given; zero failures means both tables really
      // are encrypted before the export runs.
      ASSERT_EQ(SetPasswordOfBothTables(fixture.tables(), "pw", "", {}).failures(), 0);
    }
    MemoryTextFiles texts;
    texts.refuse_open = c.refuse_open;
    fixture.TimerSelects(store::kFileTagTableName);
    EXPECT_EQ(ExportTable(fixture.tables().tags, texts, fixture.paths().tag_table, fixture.paths().tag_text),
              c.result)
        << c.what;
    const std::string* written = texts.Contents(fixture.paths().tag_text);
    // A text file that was never opened reads as nullopt, so it is told apart from one created but
    // left empty.
    EXPECT_EQ(written ? std::optional<std::string>(*written) : std::nullopt, c.text) << c.what;
  }
}

TEST(TablePasswordTest, BothTablesTakeThePasswordAndOpenWithItAgain) {
  TablesFixture fixture;
  fixture.Create(kRows);
  std::vector<std::string> reported;
  const maintenance::TablePasswordOutcome outcome = SetPasswordOfBothTables(
      fixture.tables(), "密码", "", [&](std::size_t done, std::size_t total, std::string_view table) {
        EXPECT_LE(done, total);
        if (reported.empty() || reported.back() != table) reported.emplace_back(table);
        return true;
      });
  EXPECT_EQ(outcome.failures(), 0);
  EXPECT_EQ(reported, (std::vector<std::string>{store::kTagTableName, store::kFileTagTableName}));
  // Closing and reopening through a fresh store on the same memory file system checks what reached
  // the files, not what the open tables hold.
  fixture.Close();
  store::RecordStore reopened(store::testing::TestOptions(&fixture.fs()));
  EXPECT_TRUE(reopened.IsEncrypted(fixture.paths().tag_table));
  EXPECT_EQ(reopened.OpenTable(fixture.paths().file_table), Status::kWrongPassword);
  EXPECT_EQ(reopened.OpenTable(fixture.paths().file_table, false, "密码"), Status::kOk);
  EXPECT_EQ(store::testing::ReadAll(reopened), kRows.files);
}

TEST(TablePasswordTest, AStopInTheSecondTablePutsTheFirstBack) {
  TablesFixture fixture;
  fixture.Create(kRows);
  // The progress refuses to go on once it is told about the file-tag table; by then the tag table
  // has been through its change, and the stop must take it back, leaving both tables plain with
  // their rows.
  const maintenance::TablePasswordOutcome outcome = SetPasswordOfBothTables(
      fixture.tables(), "密码", "",
      [](std::size_t, std::size_t, std::string_view table) { return table != store::kFileTagTableName; });
  EXPECT_TRUE(outcome.stopped);
  EXPECT_FALSE(fixture.store().IsEncrypted(fixture.paths().tag_table));
  EXPECT_FALSE(fixture.store().IsEncrypted(fixture.paths().file_table));
  EXPECT_EQ(fixture.Committed(), kRows);
}

// A password change rewrites each file beside the old one and puts it in place at once.
TEST(DatabaseFaultTest, AFaultAtAnyWriteOfAPasswordChangeLeavesEachTableOpeningAsBefore) {
  // Round fault arms a failure at that mutating call after the start, and hit says the change got
  // that far. With N mutating calls, rounds 0 to N-1 hit and round N ends the loop, so every write
  // is faulted once.
  for (std::int64_t fault = 0;; ++fault) {
    TablesFixture fixture;
    fixture.Create(kRows);
    const std::int64_t start = fixture.fs().mutating_calls();
    fixture.fs().FailCalls(fault, 1);
    const maintenance::TablePasswordOutcome outcome = SetPasswordOfBothTables(fixture.tables(), "pw", "", {});
    const bool hit = fixture.fs().mutating_calls() > start + fault;
    fixture.Close();
    store::RecordStore reopened(store::testing::TestOptions(&fixture.fs()));
    // Each table must open with the password the outcome claims for it, pw where it reported kOk
    // and none otherwise, and its rows must be those it had.
    const std::string_view tag_password = outcome.tag_table == Status::kOk ? "pw" : "";
    const std::string_view file_password = outcome.file_table == Status::kOk ? "pw" : "";
    EXPECT_EQ(reopened.OpenTable(fixture.paths().tag_table, false, tag_password), Status::kOk) << fault;
    EXPECT_EQ(store::testing::ReadAll(reopened), kRows.tags) << fault;
    EXPECT_EQ(reopened.OpenTable(fixture.paths().file_table, false, file_password), Status::kOk) << fault;
    EXPECT_EQ(store::testing::ReadAll(reopened), kRows.files) << fault;
    if (!hit) break;
  }
}

TEST(DatabaseFaultTest, AFaultAtAnyWriteOfAClearLeavesTheTableAsBefore) {
  TableRows cleared = kRows;
  cleared.files.clear();
  // Every faulted clear must leave the committed rows either as in kRows or with only the file-tag
  // table emptied.
  EXPECT_GT(testing::ExpectAllOrNothing(kRows, cleared,
                                        [](TablesFixture& f) { return ClearTable(f.tables().files); }),
            0);
}

}  // namespace
}  // namespace vellumark::actions
