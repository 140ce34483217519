// One password for both tables: each table's step on its own, and power cuts while both are rewritten.

#include "maintenance/table_passwords.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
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

constexpr char kTagTable[] = "data/taglist.edb";
constexpr char kFileTable[] = "data/filetag.edb";

// One iteration keeps the many opens and rewrites in these tests quick.
store::StoreOptions Options(MemoryFileSystem& fs) {
  store::StoreOptions options;
  options.file_system = &fs;
  options.kdf_iterations = 1;  // key derivation is not under test here
  return options;
}

std::vector<Row> TagRows() {
  std::vector<Row> rows;
  // 40 tag rows with the first field running from -1 to 38 and a distinct text for each.
  for (int i = 0; i < 40; ++i) rows.push_back({i - 1, i, GONGZUO + std::to_string(i)});
  return rows;
}
std::vector<Row> FileRows() {
  std::vector<Row> rows;
  for (int i = 0; i < 60; ++i) {
    // 60 file rows, each hash 32 copies of one letter cycling through a to z.
    rows.push_back({std::string(32, static_cast<char>('a' + i % 26)), "C:\\" WENJIAN "\\" + std::to_string(i),
                    BAOGAO "+"});
  }
  return rows;
}

// Both tables with their rows under `password`, closed.
void MakeTables(MemoryFileSystem& fs, const std::string& password) {
  RecordStore maker(Options(fs));
  ASSERT_EQ(maker.CreateTable(kTagTable, store::TagTableFields()), Status::kOk);
  ASSERT_EQ(maker.CreateTable(kFileTable, store::FileTagTableFields()), Status::kOk);
  ASSERT_EQ(maker.OpenTable(kTagTable), Status::kOk);
  for (const Row& row : TagRows()) ASSERT_TRUE(maker.Add(row));
  ASSERT_EQ(maker.OpenTable(kFileTable), Status::kOk);
  for (const Row& row : FileRows()) ASSERT_TRUE(maker.Add(row));
  if (!password.empty()) {
    // Each table is selected before SetPassword, so the password is applied to the named table.
    ASSERT_TRUE(maker.Select(store::kTagTableName));
    ASSERT_EQ(maker.SetPassword(password), Status::kOk);
    ASSERT_TRUE(maker.Select(store::kFileTagTableName));
    ASSERT_EQ(maker.SetPassword(password), Status::kOk);
  }
}

// The rows of a table file opened afresh with `password`; nullopt when it does not open.
std::optional<std::vector<Row>> RowsUnder(MemoryFileSystem& fs, const char* path,
                                          const std::string& password) {
  RecordStore reader(Options(fs));
  // nullopt, rather than an empty vector, marks a file that will not open under this password, so
  // a comparison with the expected rows then fails.
  if (reader.OpenTable(path, true, password) != Status::kOk) return std::nullopt;
  return ReadAll(reader);
}

// file_open comes last with a default so that most cases can leave it out.
struct PasswordCase {
  const char* name;
  std::string before;    // both tables' password at the start
  bool tag_open;         // false: the tag table did not open at start-up
  bool file_read_only;   // the file-tag table was opened read-only (as by an export)
  std::string password;  // the one set
  Status tag_status, file_status;
  std::string tag_after, file_after;  // the password each table file then opens with
  bool file_open = true;              // false: the file-tag table did not open at start-up
};
void PrintTo(const PasswordCase& c, std::ostream* out) { *out << c.name; }

class SetPasswordOfBothTablesTest : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(SetPasswordOfBothTablesTest, EachTableTakesItsOwnStep) {
  const PasswordCase& c = GetParam();
  MemoryFileSystem fs;
  MakeTables(fs, c.before);
  {
    RecordStore store(Options(fs));
    if (c.tag_open) {
      ASSERT_EQ(store.OpenTable(kTagTable, false, c.before), Status::kOk);
    }
    if (c.file_open) {
      ASSERT_EQ(store.OpenTable(kFileTable, c.file_read_only, c.before), Status::kOk);
    }
    // The start-up password is what the tag table goes back to if the file-tag table fails.
    const TablePasswordOutcome outcome = SetPasswordOfBothTables(store, c.password, c.before);
    EXPECT_EQ(outcome.tag_table, c.tag_status);
    EXPECT_EQ(outcome.file_table, c.file_status);
    // Each status other than kOk counts as one failure; the bools add up to 0, 1 or 2.
    EXPECT_EQ(outcome.failures(), (c.tag_status != Status::kOk) + (c.file_status != Status::kOk));
    // An empty expected password means that table ends up unencrypted.
    EXPECT_EQ(store.IsEncrypted(kTagTable), !c.tag_after.empty());
    EXPECT_EQ(store.IsEncrypted(kFileTable), !c.file_after.empty());
  }
  // After the store is gone, each file must open afresh under its expected password with every
  // row.
  EXPECT_EQ(RowsUnder(fs, kTagTable, c.tag_after), TagRows());
  EXPECT_EQ(RowsUnder(fs, kFileTable, c.file_after), FileRows());
}

// A read-only file-tag table reports kReadOnly, so the tag table is put back and reports
// kCancelled under the password it started with. A file-tag table that never opened reports
// kNotFound and leaves the tag table unencrypted while the file stays under MIMA. A tag table that
// is not open still lets the file-tag table change.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetPasswordOfBothTablesTest,
    ::testing::Values(PasswordCase{"Encrypts", "", true, false, MIMA, Status::kOk, Status::kOk, MIMA, MIMA},
                      PasswordCase{"ChangesThePassword", "old", true, false, MIMA, Status::kOk, Status::kOk,
                                   MIMA, MIMA},
                      PasswordCase{"Removes", MIMA, true, false, "", Status::kOk, Status::kOk, "", ""},
                      PasswordCase{"QuestionMarkIsRefusedForBoth", "", true, false, "?",
                                   Status::kInvalidArgument, Status::kInvalidArgument, "", ""},
                      PasswordCase{"TagTableNotOpenStillDoesTheFileTable", "", false, false, MIMA,
                                   Status::kNotFound, Status::kOk, "", MIMA},
                      // Going back could not make the tables match a file-tag table that never opened.
                      PasswordCase{"FileTableNotOpenLeavesTheTagTableDone", MIMA, true, false, "", Status::kOk,
                                   Status::kNotFound, "", MIMA, false},
                      PasswordCase{"ReadOnlyFileTablePutsTheTagTableBack", "", true, true, MIMA,
                                   Status::kCancelled, Status::kReadOnly, "", ""},
                      PasswordCase{"ReadOnlyFileTablePutsTheTagTableBackUnderItsOldPassword", "old", true,
                                   true, MIMA, Status::kCancelled, Status::kReadOnly, "old", "old"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StopCase {
  const char* name;
  std::string before, after;
  const char* stop_in;  // the table whose report answers stop
  std::uint32_t stop_at;
  bool disk_fails_at_stop;  // every write fails from the stop on, so the tag table cannot go back
  Status tag_status;
  std::string tag_after;  // the password the tag table then opens with; the file-tag table keeps `before`
};
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StoppedPasswordChangeTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedPasswordChangeTest, BothTablesStayUnderTheirEarlierPasswordOrTheOutcomeSaysWhichDidNot) {
  const StopCase& c = GetParam();
  MemoryFileSystem fs;
  MakeTables(fs, c.before);
  {
    RecordStore store(Options(fs));
    ASSERT_EQ(store.OpenTable(kTagTable, false, c.before), Status::kOk);
    ASSERT_EQ(store.OpenTable(kFileTable, false, c.before), Status::kOk);
    // The progress callback returns true to go on, and false only at the one report whose table
    // name and written count match the case; the third argument is not used.
    const store::RewriteProgress stop = [&](std::string_view name, std::uint32_t written, std::uint32_t) {
      if (name != c.stop_in || written != c.stop_at) return true;
      // From the stop on, the file system refuses its calls, so putting the tag table back fails
      // and it stays under the new password, reporting kOk.
      if (c.disk_fails_at_stop) fs.FailCalls(0, 1000);
      return false;
    };
    const TablePasswordOutcome outcome = SetPasswordOfBothTables(store, c.after, stop, c.before);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.tag_table, c.tag_status);
    // In every case the file-tag table reports kCancelled and keeps its earlier password.
    EXPECT_EQ(outcome.file_table, Status::kCancelled);
  }
  EXPECT_EQ(RowsUnder(fs, kTagTable, c.tag_after), TagRows());
  EXPECT_EQ(RowsUnder(fs, kFileTable, c.before), FileRows());
}

// stop_at 60 matches the file-tag table's 60 rows, so the stop comes with every record written,
// yet the change is still cancelled. A stop at 0 in the tag table leaves both tables cancelled.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoppedPasswordChangeTest,
    ::testing::Values(StopCase{"EncryptingStoppedInTheTagTable", "", MIMA, store::kTagTableName, 0, false,
                               Status::kCancelled, ""},
                      StopCase{"EncryptingStoppedInTheFileTablePutsTheTagTableBack", "", MIMA,
                               store::kFileTagTableName, 60, false, Status::kCancelled, ""},
                      StopCase{"RemovingStoppedInTheFileTablePutsTheTagTableBack", MIMA, "",
                               store::kFileTagTableName, 0, false, Status::kCancelled, MIMA},
                      StopCase{"ChangingStoppedInTheFileTablePutsTheOldPasswordBack", "old", MIMA,
                               store::kFileTagTableName, 0, false, Status::kCancelled, "old"},
                      StopCase{"ATagTableThatCannotGoBackIsReported", "", MIMA, store::kFileTagTableName, 60,
                               true, Status::kOk, MIMA}),
    [](const auto& info) { return std::string(info.param.name); });

struct CrashCase {
  const char* name;
  std::string before, after;
};
void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.name; }

class PasswordCrashTest : public ::testing::TestWithParam<CrashCase> {};

// Whatever a power cut leaves of the rewrites, each table opens under exactly one of the two passwords
// with every record, and takes the new password afterwards.
TEST_P(PasswordCrashTest, EveryCutLeavesEachTableWholeUnderOnePassword) {
  const CrashCase& c = GetParam();
  // A clean run first counts the mutating calls of a full change; each one becomes a cut point
  // below.
  std::int64_t calls = 0;
  {
    MemoryFileSystem fs;
    MakeTables(fs, c.before);
    RecordStore store(Options(fs));
    ASSERT_EQ(store.OpenTable(kTagTable, false, c.before), Status::kOk);
    ASSERT_EQ(store.OpenTable(kFileTable, false, c.before), Status::kOk);
    const std::int64_t start = fs.mutating_calls();
    // The clean run must change both tables with no failures, or the count would not cover a whole
    // change.
    ASSERT_EQ(SetPasswordOfBothTables(store, c.after, c.before).failures(), 0);
    calls = fs.mutating_calls() - start;
  }
  ASSERT_GT(calls, 0);
  for (std::int64_t cut = 0; cut < calls; ++cut) {
    // Four seeds for each cut point.
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(::testing::Message() << "cut after " << cut << " of " << calls << " calls, seed " << seed);
      MemoryFileSystem fs;
      MakeTables(fs, c.before);
      {
        RecordStore store(Options(fs));
        ASSERT_EQ(store.OpenTable(kTagTable, false, c.before), Status::kOk);
        ASSERT_EQ(store.OpenTable(kFileTable, false, c.before), Status::kOk);
        fs.CrashAfter(cut, seed);
        SetPasswordOfBothTables(store, c.after, c.before);
      }
      // Every cut point lies within the counted calls, so a crash must have happened.
      ASSERT_TRUE(fs.crashed());
      fs.Restart();
      std::vector<std::string> fitting;  // per table, the password that opened it
      for (const auto& [path, rows] : {std::pair{kTagTable, TagRows()}, std::pair{kFileTable, FileRows()}}) {
        const auto under_before = RowsUnder(fs, path, c.before);
        const auto under_after = RowsUnder(fs, path, c.after);
        // Each table must open under exactly one of the two passwords, never both and never
        // neither. The before and after passwords differ in every case.
        ASSERT_NE(under_before.has_value(), under_after.has_value()) << path << " opens under exactly one";
        ASSERT_EQ(under_before ? *under_before : *under_after, rows) << path;
        fitting.push_back(under_before ? c.before : c.after);
      }
      RecordStore store(Options(fs));
      // The tables may be under different passwords here, for example the tag table done and the
      // file-tag table not, so each reopens with its own.
      ASSERT_EQ(store.OpenTable(kTagTable, false, fitting[0]), Status::kOk);
      ASSERT_EQ(store.OpenTable(kFileTable, false, fitting[1]), Status::kOk);
      // Setting the new password again must succeed for both tables. The restored put-back
      // password is never used, since neither table fails.
      ASSERT_EQ(SetPasswordOfBothTables(store, c.after, c.before).failures(), 0)
          << "the tables work on after the cut";
    }
  }
}

// Encrypting, removing and changing each go from the before password to the after password.
INSTANTIATE_TEST_SUITE_P(Cases, PasswordCrashTest,
                         ::testing::Values(CrashCase{"Encrypting", "", MIMA}, CrashCase{"Removing", MIMA, ""},
                                           CrashCase{"Changing", "old", MIMA}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumark::maintenance
