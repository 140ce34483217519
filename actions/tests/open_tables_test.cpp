// Opening the tables at start-up: what is created, when the password is asked for, how each table
// opens, and which files are reported damaged.

#include "actions/open_tables.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "store/schemas.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"

namespace vellumark::actions {
namespace {

using store::Status;
using store::testing::MemoryFileSystem;
using store::testing::TestOptions;

// The files on the memory file system before OpenTables runs.
enum class Before {
  kNothing,
  kTagTableOnly,
  kBoth,
  kBothEncrypted,
  kEncryptedTagTableOnly,
  kDamagedTagTable
};

struct OpenCase {
  const char* name;
  Before before;
  std::optional<std::string> typed;  // nullopt: Cancel at the prompt
  // Both the expected outcome.encrypted and whether the prompt ran, exactly once.
  bool asked;
  bool created_tag, created_file;
  Status tag_status, file_status;
  // The DatabasePassword text afterwards; it starts as 上次, so an expected empty text proves it was
  // emptied first.
  std::string password_after;
};

const ProgramFiles kPaths = ProgramFilesIn("P");

// Builds the files through a separate store and closes it, so OpenTables finds them only on the
// file system.
void Prepare(MemoryFileSystem& fs, Before before) {
  if (before == Before::kNothing) return;
  store::RecordStore maker(TestOptions(&fs));
  ASSERT_EQ(maker.CreateTable(kPaths.tag_table, store::TagTableFields()), Status::kOk);
  const bool file_table = before == Before::kBoth || before == Before::kBothEncrypted;
  if (file_table) {
    ASSERT_EQ(maker.CreateTable(kPaths.file_table, store::FileTagTableFields()), Status::kOk);
  }
  if (before == Before::kBothEncrypted || before == Before::kEncryptedTagTableOnly) {
    ASSERT_EQ(maker.OpenTable(kPaths.tag_table), Status::kOk);
    // SetPassword acts on the table just opened, hence an OpenTable before each.
    ASSERT_EQ(maker.SetPassword("密码"), Status::kOk);
    if (file_table) {
      ASSERT_EQ(maker.OpenTable(kPaths.file_table), Status::kOk);
      ASSERT_EQ(maker.SetPassword("密码"), Status::kOk);
    }
  }
  maker.CloseAll();
  if (before == Before::kDamagedTagTable) {
    std::vector<std::uint8_t>* bytes = fs.Contents(kPaths.tag_table);
    ASSERT_NE(bytes, nullptr);
    // Every byte is XOR-ed with the same constant, so the file keeps its size but no longer reads
    // as a table.
    for (std::size_t i = 0; i < bytes->size(); ++i) (*bytes)[i] ^= 0x5A;
  }
}

class OpenTablesTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenTablesTest, CreatesAsksAndOpensAsTheFilesFoundRequire) {
  const OpenCase& c = GetParam();
  MemoryFileSystem fs;
  Prepare(fs, c.before);
  store::RecordStore store(TestOptions(&fs));
  int asked = 0;
  maintenance::DatabasePassword password;
  std::string left_over = "上次";
  password.Replace(left_over);  // emptied before anything else
  const OpenTablesOutcome outcome = OpenTables(
      store, fs, kPaths,
      [&] {
        ++asked;
        return c.typed;
      },
      password);
  EXPECT_EQ(outcome.encrypted, c.asked);
  EXPECT_EQ(asked, c.asked ? 1 : 0);
  EXPECT_EQ(outcome.created_tag_table, c.created_tag);
  EXPECT_EQ(outcome.created_file_table, c.created_file);
  // The data folder P\data is made only in the cases that create the tag table.
  EXPECT_EQ(fs.folders_made(), c.created_tag ? std::vector<std::string>{"P\\data"} : std::vector<std::string>{});
  EXPECT_EQ(outcome.tag_table, c.tag_status);
  EXPECT_EQ(outcome.file_table, c.file_status);
  EXPECT_EQ(password.text(), c.password_after);
  // A table is left open exactly when its status is kOk.
  EXPECT_EQ(store.IsOpen(kPaths.tag_table), c.tag_status == Status::kOk);
  EXPECT_EQ(store.IsOpen(kPaths.file_table), c.file_status == Status::kOk);
  // Only a damaged tag table is reported, by its path.
  const std::vector<std::string> damaged = c.tag_status == Status::kDamaged
                                               ? std::vector<std::string>{kPaths.tag_table}
                                               : std::vector<std::string>{};
  EXPECT_EQ(outcome.damaged, damaged);
}

// FirstStart creates both tables without asking; MissingFileTable creates only the file-tag table.
// A damaged tag table is reported rather than recreated, while the missing file-tag table is still
// made and no prompt is shown. A wrong password keeps what was typed; Cancel leaves the text
// empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenTablesTest,
    ::testing::Values(
        OpenCase{"FirstStart", Before::kNothing, "x", false, true, true, Status::kOk, Status::kOk, ""},
        OpenCase{"MissingFileTable", Before::kTagTableOnly, "x", false, false, true, Status::kOk, Status::kOk,
                 ""},
        OpenCase{"Plain", Before::kBoth, "x", false, false, false, Status::kOk, Status::kOk, ""},
        OpenCase{"RightPassword", Before::kBothEncrypted, "密码", true, false, false, Status::kOk,
                 Status::kOk, "密码"},
        OpenCase{"WrongPassword", Before::kBothEncrypted, "错", true, false, false, Status::kWrongPassword,
                 Status::kWrongPassword, "错"},
        OpenCase{"Cancelled", Before::kBothEncrypted, std::nullopt, true, false, false,
                 Status::kWrongPassword, Status::kWrongPassword, ""},
        // The new file-tag table is not encrypted, so the typed password does not fit it.
        OpenCase{"EncryptedTagTableAlone", Before::kEncryptedTagTableOnly, "密码", true, false, true,
                 Status::kOk, Status::kWrongPassword, "密码"},
        OpenCase{"DamagedTagTable", Before::kDamagedTagTable, "x", false, false, true, Status::kDamaged,
                 Status::kOk, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumark::actions
