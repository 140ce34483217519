// Text exports against fixtures of exact bytes, and every way an export can stop early.

#include "maintenance/table_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "maintenance/tests/cp936_texts.h"
#include "maintenance/tests/memory_text_files.h"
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
using testing::MemoryTextFiles;

constexpr char kTagTable[] = "data/taglist.edb";
constexpr char kFileTable[] = "data/filetag.edb";
constexpr char kTagText[] = "data/taglist.txt";
constexpr char kFileText[] = "data/filetag.txt";

// The fixtures keep one exported line to a source line.
// clang-format off
const std::vector<Row> kTagRows = {
    {3, 7, LUXING},
    {-1, 0, GONGZUO},
    {INT32_MIN, INT32_MAX, "a,b"},
    {0, -5, ""},
};
// Each row gives its fields joined by commas and ends in CRLF, with no quoting. "a,b" therefore
// adds a comma of its own, an empty text leaves the line ending in a comma, and INT32_MIN and
// INT32_MAX are printed in full.
constexpr char kTagLines[] =
    "3,7," LUXING "\r\n"
    "-1,0," GONGZUO "\r\n"
    "-2147483648,2147483647,a,b\r\n"
    "0,-5,\r\n";

// An empty hash starts its line with a comma. The third path's CRLF and quotes are written as they
// are, so that record spans two text lines; leading and trailing spaces are kept.
const std::vector<Row> kFileRows = {
    {"0123456789abcdef0123456789abcdef", "C:\\" WENJIAN "\\" BAOGAO "," ZHONGGAO ".doc", GONGZUO "+" BAOGAO "+"},
    {"", "D:\\", ""},
    {"fedcba9876543210fedcba9876543210", "E:\\a\r\nb \"q\" ", " " GONGZUO "+ "},
};
constexpr char kFileLines[] =
    "0123456789abcdef0123456789abcdef,C:\\" WENJIAN "\\" BAOGAO "," ZHONGGAO ".doc," GONGZUO "+" BAOGAO "+\r\n"
    ",D:\\,\r\n"
    "fedcba9876543210fedcba9876543210,E:\\a\r\nb \"q\" , " GONGZUO "+ \r\n";
// clang-format on

constexpr char kTagHeader[] = FU_ID "," BEN_ID "," BIAOQIAN_NEIRONG "\r\n";
// The header line names the fields in record order, in the same comma and CRLF form as the
// records.
constexpr char kFileHeader[] = "hash," LUJING "," BIAOQIAN "\r\n";

// One table's name, file paths, rows and expected export, so that a single test body serves both
// tables.
struct Table {
  const char* name;
  const char* path;
  const char* text;
  const std::vector<Row>* rows;
  const char* lines;
  const char* header;
};
const Table kTag{store::kTagTableName, kTagTable, kTagText, &kTagRows, kTagLines, kTagHeader};
const Table kFile{store::kFileTagTableName, kFileTable, kFileText, &kFileRows, kFileLines, kFileHeader};

class ExportTest : public ::testing::Test {
 protected:
  // Both tables with their rows, encrypted with `password` when it is not empty, and closed.
  void MakeTables(const std::string& password) {
    RecordStore maker(TestOptions(&fs_));
    ASSERT_EQ(maker.CreateTable(kTagTable, store::TagTableFields()), Status::kOk);
    ASSERT_EQ(maker.CreateTable(kFileTable, store::FileTagTableFields()), Status::kOk);
    for (const Table* table : {&kTag, &kFile}) {
      ASSERT_EQ(maker.OpenTable(table->path), Status::kOk);
      for (const Row& row : *table->rows) ASSERT_TRUE(maker.Add(row));
      if (!password.empty()) {
        ASSERT_EQ(maker.SetPassword(password), Status::kOk);
      }
    }
  }
  // As start-up leaves them: both open read-write, the file-tag table current.
  void OpenBoth(const std::string& password) {
    // The file-tag table is opened second, which leaves it current, as start-up does.
    ASSERT_EQ(store_.OpenTable(kTagTable, false, password), Status::kOk);
    ASSERT_EQ(store_.OpenTable(kFileTable, false, password), Status::kOk);
  }

  ExportResult Export(const Table& table, std::string_view password = {}) {
    // The request's fields are, in order: name, table path, text path and password.
    return ExportTable(store_, texts_, {table.name, table.path, table.text, password});
  }
  std::string Text(const Table& table) const {
    const std::string* bytes = texts_.Contents(table.text);
    // A text file that was never created shows as a marker that no expected text equals, so the
    // comparison fails visibly instead of dereferencing null.
    return bytes ? *bytes : "<missing>";
  }

  MemoryFileSystem fs_;
  RecordStore store_{TestOptions(&fs_)};
  MemoryTextFiles texts_;
};

struct TableCase {
  const char* name;
  const Table* table;
};
void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

class ExportEachTableTest : public ExportTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(ExportEachTableTest, OpenTableGivesItsRecordLinesOnlyAndReplacesTheFile) {
  const Table& table = *GetParam().table;
  MakeTables("");
  OpenBoth("");
  // The old content is much longer than the export, so a wrong result would show leftover bytes
  // after the new lines.
  texts_.SetContents(table.text, std::string(4096, 'x') + "\r\n");
  ASSERT_EQ(Export(table), ExportResult::kWritten);
  EXPECT_EQ(Text(table), table.lines) << "no header: the export's own open finds the table open";
  ASSERT_EQ(Export(table), ExportResult::kWritten);
  EXPECT_EQ(Text(table), table.lines) << "a second export replaces the first";
  // Both exports closed their text file.
  EXPECT_EQ(texts_.open_files, 0);
  EXPECT_EQ(ReadAll(store_), *table.rows) << "the exported table is left current";
}

TEST_P(ExportEachTableTest, TableThatDidNotOpenIsOpenedReadOnlyWithAHeaderAndStaysOpen) {
  const Table& table = *GetParam().table;
  MakeTables("");
  // Select fails here, but the export's own read-only open succeeds, so a header comes first and
  // that table becomes current.
  ASSERT_EQ(Export(table), ExportResult::kWritten);
  EXPECT_EQ(Text(table), std::string(table.header) + table.lines);
  EXPECT_TRUE(store_.IsOpen(table.path));
  EXPECT_EQ(ReadAll(store_), *table.rows) << "the table it opened is current";
  // The table stays open read-only, so adding is refused with kReadOnly.
  EXPECT_FALSE(store_.Add(table.rows->front()));
  EXPECT_EQ(store_.last_status(), Status::kReadOnly);
  ASSERT_EQ(Export(table), ExportResult::kWritten);
  EXPECT_EQ(Text(table), table.lines) << "now open, so the next export has no header";
}

TEST_P(ExportEachTableTest, EncryptedTableWithoutPasswordIsRefusedAndLeavesTheFileEmpty) {
  const Table& table = *GetParam().table;
  MakeTables(MIMA);
  OpenBoth(MIMA);
  // The pre-filled lines show that opening the text file emptied it before the refusal.
  texts_.SetContents(table.text, table.lines);
  EXPECT_EQ(Export(table), ExportResult::kEncrypted);
  EXPECT_EQ(Text(table), "");
  // The refusal returns without Close, but destroying the handle still brings open_files back to
  // zero.
  EXPECT_EQ(texts_.open_files, 0);
}

TEST_P(ExportEachTableTest, EncryptedTableThatDidNotOpenOpensWithThePasswordGiven) {
  const Table& table = *GetParam().table;
  MakeTables(MIMA);
  ASSERT_EQ(Export(table, MIMA), ExportResult::kWritten);
  EXPECT_EQ(Text(table), std::string(table.header) + table.lines);
  // IsEncrypted is true and a password was given, so the open is tried and fails. Select had
  // already succeeded, so the rows come from the open table.
  EXPECT_EQ(Export(table, "wrong"), ExportResult::kWritten) << "open now, so the password is not tried";
  EXPECT_EQ(Text(table), table.lines);
}

INSTANTIATE_TEST_SUITE_P(Tables, ExportEachTableTest,
                         ::testing::Values(TableCase{"TagTable", &kTag}, TableCase{"FileTagTable", &kFile}),
                         [](const auto& info) { return std::string(info.param.name); });

// The tag table is open, so its export is empty with no header. The file-tag table was never
// opened, so its export opens it and writes the header alone.
TEST_F(ExportTest, EmptyTableGivesAnEmptyFileOrTheHeaderAlone) {
  RecordStore maker(TestOptions(&fs_));
  ASSERT_EQ(maker.CreateTable(kTagTable, store::TagTableFields()), Status::kOk);
  ASSERT_EQ(maker.CreateTable(kFileTable, store::FileTagTableFields()), Status::kOk);
  ASSERT_EQ(store_.OpenTable(kTagTable), Status::kOk);
  texts_.SetContents(kTagText, kTagLines);
  ASSERT_EQ(Export(kTag), ExportResult::kWritten);
  EXPECT_EQ(Text(kTag), "");
  ASSERT_EQ(Export(kFile), ExportResult::kWritten);
  EXPECT_EQ(Text(kFile), kFileHeader);
}

TEST_F(ExportTest, TableNeitherOpenNorOpenableExportsNoOtherTable) {
  MakeTables("");
  ASSERT_EQ(store_.OpenTable(kFileTable), Status::kOk);
  fs_.Contents(kTagTable)->assign(16, 0);  // a damaged tag table, as start-up would have refused it
  // Select finds no tag table and the export's open rejects the zeroed file, so the result is
  // kNoTable and the emptied text file is closed.
  EXPECT_EQ(Export(kTag), ExportResult::kNoTable);
  EXPECT_EQ(Text(kTag), "") << "the file-tag table must not be written in its place";
  EXPECT_FALSE(store_.Add(kFileRows.front())) << "and no table is left current";
}

TEST_F(ExportTest, EncryptedTableWithTheWrongPasswordIsNoTable) {
  MakeTables(MIMA);
  // Neither open succeeds under the wrong password and nothing was selected, so the result is
  // kNoTable with the text file left empty.
  EXPECT_EQ(Export(kTag, "wrong"), ExportResult::kNoTable);
  EXPECT_EQ(Text(kTag), "");
  EXPECT_FALSE(store_.IsOpen(kTagTable));
}

// Each case turns on one refusal: the room limit or one of the flags.
struct RefusalCase {
  const char* name;
  bool refuse_open, refuse_seek, refuse_close;
  std::size_t room;
  ExportResult result;
  const char* left;  // the text file afterwards; the earlier export was kTagLines
};
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class ExportRefusalTest : public ExportTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ExportRefusalTest, StopsAtTheStepTheSystemRefused) {
  const RefusalCase& c = GetParam();
  MakeTables("");
  OpenBoth("");
  texts_.SetContents(kTagText, kTagLines);
  texts_.refuse_open = c.refuse_open;
  texts_.refuse_seek = c.refuse_seek;
  texts_.refuse_close = c.refuse_close;
  texts_.room = c.room;
  EXPECT_EQ(Export(kTag), c.result);
  EXPECT_EQ(Text(kTag), c.left);
  EXPECT_EQ(texts_.open_files, 0) << "the text file is closed on every way out";
}

// Open: the text file is untouched. Seek: opening emptied it. Write: room 10 keeps exactly the
// first line, since "3,7," plus four text bytes plus CRLF is 10 bytes, and the single block write
// reports the shortfall. Close: every byte is written, but the refused close still gives
// kWriteFailed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportRefusalTest,
    ::testing::Values(
        RefusalCase{"Open", true, false, false, SIZE_MAX, ExportResult::kCannotOpenTextFile, kTagLines},
        RefusalCase{"Seek", false, true, false, SIZE_MAX, ExportResult::kCannotSeek, ""},
        RefusalCase{"Write", false, false, false, 10, ExportResult::kWriteFailed, "3,7," LUXING "\r\n"},
        RefusalCase{"Close", false, false, true, SIZE_MAX, ExportResult::kWriteFailed, kTagLines}),
    [](const auto& info) { return std::string(info.param.name); });

// A table larger than the blocks the export writes in: every line once, in order, however the blocks
// fall, and a refusal in the middle is reported.
TEST_F(ExportTest, LargeTableIsWrittenWholeAcrossBlocks) {
  RecordStore maker(TestOptions(&fs_));
  ASSERT_EQ(maker.CreateTable(kFileTable, store::FileTagTableFields()), Status::kOk);
  ASSERT_EQ(store_.OpenTable(kFileTable), Status::kOk);
  std::string expected;
  {
    // All 12000 adds go through one batch, and its Commit must succeed before the export runs.
    RecordStore::Batch batch(store_);
    // Each line is roughly 110 bytes (a 32-byte hash, a path of about 70 bytes, up to 7 tag bytes,
    // commas and CRLF), so about 1.3 MB in all, several 256 KiB blocks.
    for (int i = 0; i < 12000; ++i) {
      const std::string hash = std::string(31, 'a') + static_cast<char>('0' + i % 10);
      const std::string path = "C:\\" WENJIAN "\\" + std::to_string(i) + std::string(60, 'p');
      const std::string tags = std::string(i % 7, 't') + "+";
      ASSERT_TRUE(store_.Add({hash, path, tags}));
      expected += hash + "," + path + "," + tags + "\r\n";
    }
    ASSERT_EQ(batch.Commit(), Status::kOk);
  }
  ASSERT_GT(expected.size(), std::size_t{3} << 18) << "the table must span several blocks";
  ASSERT_EQ(Export(kFile), ExportResult::kWritten);
  EXPECT_TRUE(Text(kFile) == expected) << "differs from the expected " << expected.size() << " bytes";
  // Half the expected size lets the refusal come in a middle block, after earlier blocks were
  // written.
  texts_.room = expected.size() / 2;
  EXPECT_EQ(Export(kFile), ExportResult::kWriteFailed);
}

// Records are read from the table file as the export goes; one damaged there since the open is
// not written as empty fields: the lines before it stand and the result says the reading failed.
TEST_F(ExportTest, ARecordThatCannotBeReadEndsTheExportWithTheLinesBeforeIt) {
  MakeTables("");
  OpenBoth("");
  std::vector<std::uint8_t>& bytes = *fs_.Contents(kFileTable);
  const std::string path = std::get<std::string>(kFileRows[2][1]);
  // The third record's path is found in the table file's raw bytes; the byte before it is then
  // overwritten.
  auto at = std::search(bytes.begin(), bytes.end(), path.begin(), path.end());
  ASSERT_NE(at, bytes.end());
  *(at - 1) = 0xff;  // the path's length now runs past its record
  EXPECT_EQ(Export(kFile), ExportResult::kReadFailed);
  const std::string lines = kFileLines;
  // Only the two lines before the third record's line, which begins "fedcba", may stand.
  EXPECT_EQ(Text(kFile), lines.substr(0, lines.find("fedcba")));
}

}  // namespace
}  // namespace vellumark::maintenance
