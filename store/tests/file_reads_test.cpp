// Records are read from the table file on demand, through a finder's small window and a scan's
// large one. These tables are large enough that both windows move many times, hold records written
// again (whose bytes lie at the log's end, out of table order), records longer than a window, and
// operations of a batch not yet written; scans, finds and reads must all agree with a model.
// A memory limit in the options makes the table's growth fail at a chosen size, cleanly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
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

// Built by appending: mingw's GCC 12 warns wrongly about a literal + std::string.
std::string Numbered(std::string text, int number, std::string_view suffix = {}) {
  text += std::to_string(number);
  text += suffix;
  return text;
}

// Paths of 40 to 130 bytes: a million bytes of log hold about ten thousand records.
Row NumberedRow(int i) {
  std::string path = "D:\\photos\\";
  path.append(static_cast<std::size_t>(30 + i % 91), 'p');
  return FileTagRow(Numbered("h", i), Numbered(path, i), Numbered("t", i % 5, "+"));
}

// Creates and opens the file-tag table at kPath in `store`, under `password` unless it is empty,
// and adds `count` numbered rows in one batch; `model` receives them.
void MakeNumberedTable(RecordStore& store, int count, std::string_view password, std::vector<Row>* model) {
  ASSERT_EQ(store.CreateTable(kPath, FileTagTableFields()), Status::kOk);
  ASSERT_EQ(store.OpenTable(kPath), Status::kOk);
  if (!password.empty()) {
    ASSERT_EQ(store.SetPassword(password), Status::kOk);
  }
  RecordStore::Batch batch(store);
  for (int i = 0; i < count; ++i) {
    model->push_back(NumberedRow(i));
    ASSERT_TRUE(store.Add(model->back()));
  }
  ASSERT_EQ(batch.Commit(), Status::kOk);
}

// The rows as a scan of tags and paths hands them over, checking each run's size on the way.
std::vector<std::pair<std::string, std::string>> ScanTagsAndPaths(RecordStore& store) {
  std::vector<std::pair<std::string, std::string>> seen;
  const int positions[] = {store.FieldPosition(kTagsField), store.FieldPosition(kPathField)};
  store.GoFirst();
  const std::int32_t visited = store.ScanTexts(positions, [&](std::span<const std::string_view> run) {
    EXPECT_FALSE(run.empty());
    EXPECT_LE(run.size(), 2u * 64);
    for (std::size_t i = 0; i + 1 < run.size(); i += 2) seen.emplace_back(run[i], run[i + 1]);
  });
  EXPECT_EQ(store.last_status(), Status::kOk);
  EXPECT_EQ(visited, static_cast<std::int32_t>(seen.size()));
  return seen;
}

std::vector<std::pair<std::string, std::string>> TagsAndPaths(const std::vector<Row>& rows) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const Row& row : rows)
    pairs.emplace_back(std::get<std::string>(row[2]), std::get<std::string>(row[1]));
  return pairs;
}

class FileReadsTest : public ::testing::TestWithParam<const char*> {
 protected:
  const char* Password() const { return GetParam(); }

  void Open(RecordStore& store) {
    ASSERT_EQ(store.OpenTable(kPath, false, Password()), Status::kOk);
    ASSERT_TRUE(store.Select(kFileTagTableName));
  }

  MemoryFileSystem fs_;
};

TEST_P(FileReadsTest, ScansFindsAndReadsAgreeWithTheRowsWritten) {
  std::vector<Row> model;
  RecordStore store(TestOptions(&fs_));
  ASSERT_NO_FATAL_FAILURE(MakeNumberedTable(store, 24000, Password(), &model));
  // Records written again now lie at the end of the log, out of table order; one of them is
  // longer than any window, so reading it takes a read of its own size.
  for (int i = 5; i < 24000; i += 97) {
    ASSERT_TRUE(store.GoTo(i));
    std::string tags = i == 5 * 97 + 5 ? std::string(3 << 20, 'L') : Numbered("moved", i);
    tags += '+';
    ASSERT_TRUE(store.Write({{kTagsField, tags}}));
    model[static_cast<std::size_t>(i)][2] = tags;
  }

  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(ScanTagsAndPaths(store) == TagsAndPaths(model));
    // Finds jump about the file: each lands on its record and reads it whole.
    for (int i = 0; i < static_cast<int>(model.size()); i += 331) {
      ASSERT_TRUE(store.GoFirst());
      ASSERT_TRUE(store.FindEqual(kHashField, model[static_cast<std::size_t>(i)][0])) << i;
      EXPECT_EQ(store.ReadText(kPathField), std::get<std::string>(model[static_cast<std::size_t>(i)][1]));
      EXPECT_EQ(store.ReadText(kTagsField), std::get<std::string>(model[static_cast<std::size_t>(i)][2]));
    }
    EXPECT_TRUE(ReadAll(store) == model);
  };
  check("as written");

  // Inside a batch, added records are still operations in memory; a scan reads them from there.
  {
    RecordStore::Batch batch(store);
    for (int i = 24000; i < 24100; ++i) {
      model.push_back(NumberedRow(i));
      ASSERT_TRUE(store.Add(model.back()));
    }
    check("inside a batch");
    ASSERT_EQ(batch.Commit(), Status::kOk);
  }

  store.CloseAll();
  RecordStore reopened(TestOptions(&fs_));
  Open(reopened);
  EXPECT_TRUE(ScanTagsAndPaths(reopened) == TagsAndPaths(model));
  EXPECT_TRUE(ReadAll(reopened) == model);
}

// Past the memory limit an open, an index and a growing table fail with kOutOfMemory; the file
// keeps its last commit and the table stays usable within the limit.
TEST_P(FileReadsTest, MemoryLimitFailsGrowthCleanly) {
  std::vector<Row> model;
  {
    RecordStore maker(TestOptions(&fs_));
    ASSERT_NO_FATAL_FAILURE(MakeNumberedTable(maker, 20000, Password(), &model));
  }

  StoreOptions tight = TestOptions(&fs_);
  tight.memory_limit_bytes = 64 << 10;  // less than the places of 20,000 records
  {
    RecordStore store(tight);
    EXPECT_EQ(store.OpenTable(kPath, false, Password()), Status::kOutOfMemory);
  }

  // What the table holds once opened, without a limit; the limit leaves a little more, room for
  // neither an index nor the next growth of the places.
  std::uint64_t opened_bytes = 0;
  {
    RecordStore store(TestOptions(&fs_));
    Open(store);
    ScanTagsAndPaths(store);
    opened_bytes = store.MemoryBytes();
  }
  StoreOptions limited = TestOptions(&fs_);
  limited.memory_limit_bytes = opened_bytes + (32 << 10);
  RecordStore store(limited);
  Open(store);
  EXPECT_TRUE(ScanTagsAndPaths(store) == TagsAndPaths(model));
  ASSERT_TRUE(store.GoFirst());
  EXPECT_FALSE(store.FindEqual(kPathField, model[7][1]));
  EXPECT_EQ(store.last_status(), Status::kOutOfMemory);
  ASSERT_TRUE(store.GoFirst());
  EXPECT_TRUE(store.Find([&](const RecordView& r) { return r.Text(kHashField) == "h7"; }));
  EXPECT_EQ(store.ReadText(kPathField), std::get<std::string>(model[7][1]));

  // A find that fails for want of memory inside a batch fails the batch: the change before it is
  // dropped, since the caller decided what to do next on an answer it never got.
  {
    RecordStore::Batch batch(store);
    ASSERT_TRUE(store.GoTo(3));
    ASSERT_TRUE(store.Write({{kTagsField, std::string("dropped+")}}));
    ASSERT_TRUE(store.GoFirst());
    EXPECT_FALSE(store.FindEqual(kPathField, model[7][1]));
    EXPECT_FALSE(store.Add(NumberedRow(999999)));
    EXPECT_EQ(batch.Commit(), Status::kOutOfMemory);
  }
  EXPECT_TRUE(ReadAll(store) == model);

  // A batch that grows the table past the limit fails whole and commits nothing.
  {
    RecordStore::Batch batch(store);
    int added = 0;
    while (added < 100000 && store.Add(NumberedRow(1000000 + added))) ++added;
    EXPECT_EQ(store.last_status(), Status::kOutOfMemory);
    EXPECT_EQ(batch.Commit(), Status::kOutOfMemory);
  }
  EXPECT_LE(store.MemoryBytes(), limited.memory_limit_bytes);
  EXPECT_TRUE(ReadAll(store) == model);

  // Within the limit the table takes changes again.
  model.push_back(NumberedRow(20000));
  ASSERT_TRUE(store.Add(model.back())) << StatusName(store.last_status());
  EXPECT_TRUE(ScanTagsAndPaths(store) == TagsAndPaths(model));

  store.CloseAll();
  RecordStore reader(TestOptions(&fs_));
  Open(reader);
  EXPECT_TRUE(ReadAll(reader) == model);
  ASSERT_TRUE(reader.GoFirst());
  EXPECT_TRUE(reader.FindEqual(kPathField, model.back()[1]));
}

// A record whose bytes were damaged in the file after the open: every read of it is a status, never
// a guess. The scan stops at it, a find cannot pass it, a change that needs it fails, and a batch
// whose look-up met it commits nothing.
TEST(DamagedRecordTest, IsAStatusForScansFindsChangesAndBatches) {
  MemoryFileSystem fs;
  std::vector<Row> model;
  RecordStore store(TestOptions(&fs));
  ASSERT_NO_FATAL_FAILURE(MakeNumberedTable(store, 100, "", &model));
  std::vector<std::uint8_t>& bytes = *fs.Contents(kPath);
  const std::string path = std::get<std::string>(model[40][1]);
  auto at = std::search(bytes.begin(), bytes.end(), path.begin(), path.end());
  ASSERT_NE(at, bytes.end());
  *(at - 1) = 0xff;  // the path's length now runs past its record
  const std::vector<std::uint8_t> damaged = bytes;

  const int positions[] = {store.FieldPosition(kTagsField)};
  ASSERT_TRUE(store.GoFirst());
  int seen = 0;
  EXPECT_EQ(
      store.ScanTexts(positions,
                      [&](std::span<const std::string_view> run) { seen += static_cast<int>(run.size()); }),
      40);
  EXPECT_EQ(seen, 40);
  EXPECT_EQ(store.last_status(), Status::kDamaged);
  EXPECT_FALSE(store.AtEnd());
  EXPECT_EQ(store.ReadText(kHashField), "");
  EXPECT_EQ(store.last_status(), Status::kDamaged);

  ASSERT_TRUE(store.GoFirst());
  EXPECT_FALSE(store.Find([](const RecordView& r) { return r.Text(kHashField) == "h50"; }));
  EXPECT_EQ(store.last_status(), Status::kDamaged);

  ASSERT_TRUE(store.GoTo(40));
  EXPECT_FALSE(store.Write({{kTagsField, std::string("new+")}}));
  EXPECT_EQ(store.last_status(), Status::kDamaged);
  EXPECT_EQ(store.RecordCount(), 100);
  ASSERT_TRUE(store.GoTo(60));
  EXPECT_EQ(store.ReadText(kHashField), "h60");
  EXPECT_TRUE(*fs.Contents(kPath) == damaged);

  // A batch cannot go back to the file, which no longer reads whole: it shows nothing rather than
  // a guess, and its file keeps what it had.
  {
    RecordStore::Batch batch(store);
    EXPECT_TRUE(store.Add(NumberedRow(100)));
    ASSERT_TRUE(store.GoFirst());
    EXPECT_FALSE(store.FindEqual(kHashField, std::string("h99")));
    EXPECT_EQ(store.last_status(), Status::kDamaged);
    EXPECT_EQ(batch.Commit(), Status::kDamaged);
  }
  EXPECT_TRUE(*fs.Contents(kPath) == damaged);
  EXPECT_EQ(store.RecordCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Tables, FileReadsTest, ::testing::Values("", "密码"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return *info.param == '\0' ? std::string("Plain") : std::string("Encrypted");
                         });

}  // namespace
}  // namespace vellumark::store
