// Behaviour of the record store as its callers rely on it, on the in-memory file system.

#include "store/record_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/schemas.h"
#include "store/table_file.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"

namespace vellumark::store {
namespace {

using testing::FileTagRow;
using testing::MemoryFileSystem;
using testing::ReadAll;
using testing::Row;
using testing::TestOptions;

constexpr char kTagPath[] = "data/taglist.edb";
constexpr char kFilePath[] = "data/filetag.edb";

// Each test gets one store on an in-memory file system, with both table files created in SetUp and
// neither of them open yet.
class RecordStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(store_.CreateTable(kTagPath, TagTableFields()), Status::kOk);
    ASSERT_EQ(store_.CreateTable(kFilePath, FileTagTableFields()), Status::kOk);
  }
  // Opens taglist first and filetag second, so filetag is the current table afterwards.
  void OpenBoth() {
    ASSERT_EQ(store_.OpenTable(kTagPath), Status::kOk);
    ASSERT_EQ(store_.OpenTable(kFilePath), Status::kOk);
  }
  // Selects the tag table first, so the rows go to it whichever table was current, and a refused
  // add prints its status name.
  void AddTags(std::initializer_list<Row> rows) {
    ASSERT_TRUE(store_.Select(kTagTableName));
    for (const Row& row : rows) ASSERT_TRUE(store_.Add(row)) << StatusName(store_.last_status());
  }
  std::vector<Row> TableRows(const char* name) {
    EXPECT_TRUE(store_.Select(name));
    return ReadAll(store_);
  }
  // A second store on the same file system, as a fresh start of the program would see the files.
  std::vector<Row> ReopenedRows(const char* path, const std::string& password = "") {
    RecordStore other(TestOptions(&fs_));
    Status s = other.OpenTable(path, true, password);
    EXPECT_EQ(s, Status::kOk) << StatusName(s);
    return ReadAll(other);
  }

  MemoryFileSystem fs_;
  RecordStore store_{TestOptions(&fs_)};
};

TEST_F(RecordStoreTest, OpenMakesTableCurrentAndNamesItByFileName) {
  OpenBoth();
  EXPECT_EQ(store_.FieldCount(), 3);
  // Positions count from 1, so field 1 is filetag's first field. Position 4 is past the last of
  // three fields and gives an empty name.
  EXPECT_EQ(store_.FieldName(1), kHashField);  // filetag was opened last
  // An open table is selected by its file name, without folder or extension.
  EXPECT_TRUE(store_.Select("taglist"));
  EXPECT_EQ(store_.FieldName(3), kTagTextField);
  EXPECT_EQ(store_.FieldName(4), "");
  // Paths are compared after normalizing, so the './' form names the same open file.
  EXPECT_TRUE(store_.IsOpen("data/./taglist.edb"));
  EXPECT_FALSE(store_.IsOpen("data/other.edb"));
}

TEST_F(RecordStoreTest, SchemaComesBackWithNamesTypesAndLengths) {
  // The second argument opens the table read-only, which is enough to read its schema.
  ASSERT_EQ(store_.OpenTable(kTagPath, true), Status::kOk);
  std::vector<FieldDef> fields = store_.Fields();
  ASSERT_EQ(fields.size(), TagTableFields().size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].name, TagTableFields()[i].name);
    EXPECT_EQ(fields[i].type, TagTableFields()[i].type);
    EXPECT_EQ(fields[i].max_length, TagTableFields()[i].max_length);
  }
}

TEST_F(RecordStoreTest, ClearedAndRefilledTableReadsBackInAddOrder) {
  OpenBoth();
  AddTags({{-1, 0, "工作"}, {0, 1, "报告"}, {-1, 2, "生活"}});
  // Clear empties the table in memory and in its file, so the refill reads back alone and in add
  // order, after a reopen too.
  ASSERT_TRUE(store_.Clear());
  EXPECT_EQ(store_.RecordCount(), 0);
  const std::vector<Row> refill = {{-1, 0, "生活"}, {0, 1, "旅行"}, {-1, 2, "工作"}, {2, 3, "报告"}};
  for (const Row& row : refill) ASSERT_TRUE(store_.Add(row));
  EXPECT_EQ(TableRows(kTagTableName), refill);
  EXPECT_EQ(ReopenedRows(kTagPath), refill);
}

TEST_F(RecordStoreTest, FindStartsAtCurrentRecordAndStopsAtFirstMatch) {
  OpenBoth();
  AddTags({{-1, 0, "a"}, {0, 1, "b"}, {-1, 2, "a"}, {2, 3, "c"}});
  auto text_is = [](std::string want) {
    return [want](const RecordView& r) { return r.Text(kTagTextField) == want; };
  };
  store_.GoFirst();
  ASSERT_TRUE(store_.Find(text_is("a")));
  EXPECT_EQ(store_.ReadInt(kOwnIdField), 0);  // the current record itself is tested first
  // Find does not step past a match by itself, so the caller skips to id 1, and from there the
  // next 'a' is id 2.
  store_.Skip();
  ASSERT_TRUE(store_.Find(text_is("a")));
  EXPECT_EQ(store_.ReadInt(kOwnIdField), 2);
  store_.Skip();
  // No match from here on: false, and the current record stays where it was.
  EXPECT_FALSE(store_.Find(text_is("a")));
  EXPECT_EQ(store_.ReadInt(kOwnIdField), 3);
  // From id 3 on, the 'b' lies behind, so FindEqual fails and leaves the record. From the first
  // record, it finds id 1.
  EXPECT_FALSE(store_.FindEqual(kTagTextField, std::string("b")));
  EXPECT_EQ(store_.ReadInt(kOwnIdField), 3);
  store_.GoFirst();
  ASSERT_TRUE(store_.FindEqual(kTagTextField, std::string("b")));
  EXPECT_EQ(store_.ReadInt(kOwnIdField), 1);
}

TEST_F(RecordStoreTest, EachTableKeepsItsCurrentRecordAcrossSwitching) {
  OpenBoth();
  // After the skip below, the tag table's current record is 'y', id 1. Selecting filetag and
  // adding there must not move it.
  AddTags({{-1, 0, "x"}, {-1, 1, "y"}, {-1, 2, "z"}});
  store_.GoFirst();
  store_.Skip();
  ASSERT_TRUE(store_.Select(kFileTagTableName));
  ASSERT_TRUE(store_.Add(FileTagRow("h1", "C:\\a.txt", "x+")));
  ASSERT_TRUE(store_.Add(FileTagRow("h2", "C:\\b.txt", "y+")));
  ASSERT_TRUE(store_.Select(kTagTableName));
  EXPECT_EQ(store_.ReadText(kTagTextField), "y");
  ASSERT_TRUE(store_.Select(kFileTagTableName));
  EXPECT_EQ(store_.ReadText(kHashField), "h2");  // an added record becomes current
}

TEST_F(RecordStoreTest, WriteReplacesOnlyNamedFieldsOfCurrentRecord) {
  OpenBoth();
  ASSERT_TRUE(store_.Add(FileTagRow("h1", "C:\\a.txt", "x+")));
  ASSERT_TRUE(store_.Add(FileTagRow("h2", "C:\\b.txt", "y+")));
  store_.GoFirst();
  ASSERT_TRUE(store_.Write({{kTagsField, std::string("x+z+")}}));
  // A bad write changes nothing, not even the fields it names correctly.
  EXPECT_FALSE(store_.Write({{kTagsField, std::string("q+")}, {"nosuch", std::string("v")}}));
  // An integer for a text field is refused as well.
  EXPECT_FALSE(store_.Write({{kPathField, std::int32_t{5}}}));
  const std::vector<Row> want = {FileTagRow("h1", "C:\\a.txt", "x+z+"), FileTagRow("h2", "C:\\b.txt", "y+")};
  EXPECT_EQ(TableRows(kFileTagTableName), want);
  // The tags were written once, to 'x+z+'. Neither refused write reached memory or the file.
  EXPECT_EQ(ReopenedRows(kFilePath), want);
}

TEST_F(RecordStoreTest, DeleteMarksAndPurgeDrops) {
  OpenBoth();
  for (const char* h : {"a", "b", "c", "d"}) ASSERT_TRUE(store_.Add(FileTagRow(h, h, "t+")));
  store_.GoFirst();
  store_.Skip();
  // Marks the second record, 'b'.
  ASSERT_TRUE(store_.DeleteCurrent());
  EXPECT_EQ(store_.RecordCount(), 4);  // marked, still there until purged
  ASSERT_TRUE(store_.Purge());
  EXPECT_EQ(store_.ReadText(kHashField), "c");  // the record after the purged one is current
  const std::vector<Row> want = {FileTagRow("a", "a", "t+"), FileTagRow("c", "c", "t+"),
                                 FileTagRow("d", "d", "t+")};
  EXPECT_EQ(TableRows(kFileTagTableName), want);
  EXPECT_EQ(ReopenedRows(kFilePath), want);
}

TEST_F(RecordStoreTest, MarkedRecordSurvivesReopenUntilPurged) {
  OpenBoth();
  for (const char* h : {"a", "b"}) ASSERT_TRUE(store_.Add(FileTagRow(h, h, "")));
  store_.GoFirst();
  ASSERT_TRUE(store_.DeleteCurrent());
  // Closing and reopening shows that the mark is stored in the file, not only in memory.
  store_.CloseAll();
  ASSERT_EQ(store_.OpenTable(kFilePath), Status::kOk);
  EXPECT_EQ(store_.RecordCount(), 2);
  ASSERT_TRUE(store_.Purge());  // the mark came back with the file
  EXPECT_EQ(ReadAll(store_), (std::vector<Row>{FileTagRow("b", "b", "")}));
}

TEST_F(RecordStoreTest, OpeningAnOpenTableFailsAndLeavesItAsItWas) {
  OpenBoth();
  AddTags({{-1, 0, "a"}, {-1, 1, "b"}});
  store_.GoFirst();
  store_.Skip();
  ASSERT_TRUE(store_.Select(kFileTagTableName));
  // This path normalizes to the open tag table's path, so the open is refused as already open.
  EXPECT_EQ(store_.OpenTable("data/../data/taglist.edb"), Status::kAlreadyOpen);
  EXPECT_EQ(store_.FieldName(1), kHashField);  // the current table did not change
  ASSERT_TRUE(store_.Select(kTagTableName));
  EXPECT_EQ(store_.RecordCount(), 2);
  // The tag table keeps its current record, 'b', through the refused open.
  EXPECT_EQ(store_.ReadText(kTagTextField), "b");
}

TEST_F(RecordStoreTest, SecondWriterIsLockedOutAndReaderIsNot) {
  OpenBoth();
  AddTags({{-1, 0, "a"}});
  RecordStore other_process(TestOptions(&fs_));
  // A second store stands for another process: the writer lock refuses a second writer, while a
  // read-only open succeeds and sees the committed record.
  EXPECT_EQ(other_process.OpenTable(kTagPath), Status::kLocked);
  EXPECT_EQ(other_process.OpenTable(kTagPath, true), Status::kOk);
  EXPECT_EQ(other_process.RecordCount(), 1);
  // Every change through a read-only open is refused with kReadOnly, a password change too.
  EXPECT_FALSE(other_process.Add({std::int32_t{-1}, std::int32_t{1}, std::string("b")}));
  EXPECT_EQ(other_process.last_status(), Status::kReadOnly);
  EXPECT_FALSE(other_process.Clear());
  EXPECT_EQ(other_process.SetPassword("pw"), Status::kReadOnly);
}

TEST_F(RecordStoreTest, TextsAreStoredWholeWhateverTheirDeclaredLength) {
  OpenBoth();
  // 5000 bytes is far over any declared length, and the last byte differs, so a cut text would
  // show. The tag holds a zero byte in its middle, so texts are not cut at a zero either.
  std::string long_path(5000, 'p');
  long_path[4999] = 'q';
  std::string tag_with_zero("a\0b", 3);
  ASSERT_TRUE(store_.Add(FileTagRow(std::string(40, 'h'), long_path, tag_with_zero)));
  EXPECT_EQ(ReopenedRows(kFilePath),
            (std::vector<Row>{FileTagRow(std::string(40, 'h'), long_path, tag_with_zero)}));
}

TEST_F(RecordStoreTest, ReadTextViewGivesReadTextsBytesWithoutACopy) {
  OpenBoth();
  AddTags({{-1, 0, "a"}});
  ASSERT_TRUE(store_.Select(kFileTagTableName));
  // Four bytes with a zero among them: the view must carry the whole length.
  std::string tag_with_zero("x\0y+", 4);
  ASSERT_TRUE(store_.Add(FileTagRow("h1", "p1", tag_with_zero)));
  ASSERT_TRUE(store_.Add(FileTagRow("h2", "p2", "")));
  ASSERT_TRUE(store_.GoFirst());
  for (const char* field : {kHashField, kPathField, kTagsField}) {
    EXPECT_EQ(store_.ReadTextView(field), store_.ReadText(field)) << field;
  }
  EXPECT_EQ(store_.ReadTextView(kTagsField), tag_with_zero);
  EXPECT_EQ(store_.last_status(), Status::kOk);

  // Moving on, switching tables and reading there leave the first view as it was.
  std::string_view first_tags = store_.ReadTextView(kTagsField);
  // first_tags is checked at the end. The bytes behind a view stay valid after moving, selecting
  // and reading elsewhere.
  ASSERT_TRUE(store_.Skip());
  EXPECT_EQ(store_.ReadTextView(kTagsField), "");
  EXPECT_EQ(store_.ReadTextView(kPathField), "p2");
  ASSERT_TRUE(store_.Select(kTagTableName));
  ASSERT_TRUE(store_.GoFirst());
  EXPECT_EQ(store_.ReadTextView(kTagTextField), "a");
  EXPECT_EQ(store_.ReadTextView(kOwnIdField), "");  // an integer field, as ReadText
  // An unknown field gives an empty view and kNotFound.
  EXPECT_EQ(store_.ReadTextView("nosuch"), "");
  EXPECT_EQ(store_.last_status(), Status::kNotFound);
  EXPECT_EQ(first_tags, tag_with_zero);

  ASSERT_TRUE(store_.Select(kFileTagTableName));
  // Skipping past the last record fails and leaves no current record, and a read then gives an
  // empty view and kNotFound.
  EXPECT_FALSE(store_.Skip());  // past the last record: no current record
  EXPECT_EQ(store_.ReadTextView(kTagsField), "");
  EXPECT_EQ(store_.last_status(), Status::kNotFound);
  EXPECT_FALSE(store_.Select("nosuch"));
  // After a failed Select no table is current, and the status is kNoCurrentTable.
  EXPECT_EQ(store_.ReadTextView(kTagsField), "");
  EXPECT_EQ(store_.last_status(), Status::kNoCurrentTable);
}

// GoTo lands where as many skips from the first record would, deleted records counted as Skip
// counts them, and past the end leaves no current record.
TEST_F(RecordStoreTest, GoToLandsWhereSkipsFromTheFirstRecordWould) {
  OpenBoth();
  AddTags({{-1, 0, "a"}, {-1, 1, "b"}, {-1, 2, "c"}, {-1, 3, "d"}});
  ASSERT_TRUE(store_.GoFirst());
  ASSERT_TRUE(store_.Skip());
  // The mark leaves 'b' counted, so position 1 must still land on it.
  ASSERT_TRUE(store_.DeleteCurrent());  // "b" stays visible until a purge
  for (std::int32_t position = 0; position < 4; ++position) {
    ASSERT_TRUE(store_.GoFirst());
    for (std::int32_t i = 0; i < position; ++i) ASSERT_TRUE(store_.Skip());
    const std::string walked = store_.ReadText(kTagTextField);
    // Switching away and back between the walk and GoTo means GoTo cannot lean on where the walk
    // left the table.
    ASSERT_TRUE(store_.Select(kFileTagTableName));
    ASSERT_TRUE(store_.Select(kTagTableName));
    EXPECT_TRUE(store_.GoTo(position));
    EXPECT_EQ(store_.ReadText(kTagTextField), walked) << position;
  }
  // 4 is one past the last of four records, and 100 and -1 are out of range too. Each fails and
  // leaves the table at its end.
  for (std::int32_t outside : {4, 100, -1}) {
    EXPECT_FALSE(store_.GoTo(outside)) << outside;
    EXPECT_TRUE(store_.AtEnd()) << outside;
  }
  EXPECT_FALSE(store_.Select("nosuch"));
  // Without a current table, GoTo fails.
  EXPECT_FALSE(store_.GoTo(0));
}

// The change count tells a reader that let other code run whether the tables may differ from what
// it read: every call that may change them moves it, even a failed one; moving and reading do not.
TEST_F(RecordStoreTest, ChangeCountMovesOnEveryChangeAndOnNothingElse) {
  OpenBoth();
  AddTags({{-1, 0, "a"}, {-1, 1, "b"}});
  // The table starts as filetag with one record. The first step selects taglist, and the steps
  // after it act there.
  ASSERT_TRUE(store_.Select(kFileTagTableName));
  ASSERT_TRUE(store_.Add(FileTagRow("h1", "p1", "a+")));
  struct Step {
    const char* name;
    std::function<void(RecordStore&)> call;
    bool changes;
  };
  // The steps run once, in this order, each on the state the earlier ones left, so 'delete' acts
  // on whatever record 'add' made current.
  const std::vector<Step> steps = {
      {"select", [](RecordStore& s) { s.Select(kTagTableName); }, false},
      {"move", [](RecordStore& s) { s.GoFirst(); s.Skip(); s.GoTo(1); s.RecordCount(); }, false},
      {"read", [](RecordStore& s) { s.ReadText(kTagTextField); s.ReadAt(1); }, false},
      {"read a view", [](RecordStore& s) { s.ReadTextView(kTagTextField); }, false},
      {"read by position", [](RecordStore& s) { s.ReadTextViewAt(s.FieldPosition(kTagTextField)); }, false},
      {"scan", [](RecordStore& s) { s.ScanTexts(std::vector<int>{3}, [](std::span<const std::string_view>) {}); }, false},
      {"find", [](RecordStore& s) { s.Find([](const RecordView&) { return false; }); }, false},
      {"find equal", [](RecordStore& s) { s.FindEqual(kTagTextField, std::string("b")); }, false},
      {"is open, is encrypted", [](RecordStore& s) { s.IsOpen(kTagPath); s.IsEncrypted(kTagPath); }, false},
      {"write", [](RecordStore& s) { s.Write({{kTagTextField, std::string("c")}}); }, true},
      {"add", [](RecordStore& s) { s.Add({-1, 2, std::string("d")}); }, true},
      {"add refused", [](RecordStore& s) { s.Add({std::string("wrong")}); }, true},
      {"delete", [](RecordStore& s) { s.DeleteCurrent(); }, true},
      {"purge", [](RecordStore& s) { s.Purge(); }, true},
      {"set password", [](RecordStore& s) { s.SetPassword("pw"); }, true},
      {"clear", [](RecordStore& s) { s.Clear(); }, true},
      {"batch end", [](RecordStore& s) { RecordStore::Batch batch(s); }, true},
      {"open refused", [](RecordStore& s) { s.OpenTable(kTagPath); }, true},
      {"close", [](RecordStore& s) { s.CloseAll(); }, true},
  };
  for (const Step& step : steps) {
    // Only whether the count moved is checked, not by how much.
    const std::uint64_t before = store_.change_count();
    step.call(store_);
    EXPECT_EQ(store_.change_count() != before, step.changes) << step.name;
  }
}

TEST_F(RecordStoreTest, FieldPositionAndReadTextViewAtReadByPosition) {
  OpenBoth();
  ASSERT_TRUE(store_.Select(kFileTagTableName));
  ASSERT_TRUE(store_.Add(FileTagRow("h", "p", "t+")));
  // Positions come from the current table's schema and count from 1, and 0 means no such field.
  EXPECT_EQ(store_.FieldPosition(kHashField), 1);
  EXPECT_EQ(store_.FieldPosition(kTagsField), 3);
  EXPECT_EQ(store_.FieldPosition("nosuch"), 0);
  EXPECT_EQ(store_.ReadTextViewAt(2), "p");
  EXPECT_EQ(store_.ReadTextViewAt(3), "t+");
  // Position 0 and position 4, past the three fields, both read empty. Position 0 sets kNotFound.
  EXPECT_EQ(store_.ReadTextViewAt(0), "");
  EXPECT_EQ(store_.last_status(), Status::kNotFound);
  EXPECT_EQ(store_.ReadTextViewAt(4), "");
  ASSERT_TRUE(store_.Select(kTagTableName));
  // A position belongs to the current table: taglist has no tags field, so 0.
  EXPECT_EQ(store_.FieldPosition(kTagsField), 0);
  EXPECT_FALSE(store_.Select("nosuch"));
  EXPECT_EQ(store_.FieldPosition(kTagsField), 0);
  // Without a current table, any position reads empty with kNoCurrentTable.
  EXPECT_EQ(store_.ReadTextViewAt(1), "");
  EXPECT_EQ(store_.last_status(), Status::kNoCurrentTable);
}

// prefix, number, suffix: without the string operator+ that mingw's GCC 12 warns about.
std::string Numbered(const char* prefix, std::size_t number, const char* suffix = "") {
  // For example, Numbered("h", 7) gives "h7" and Numbered("", 7, "+") gives "7+".
  std::string text = prefix;
  text += std::to_string(number);
  text += suffix;
  return text;
}

// More records than the scan hands over in one run, so that runs are seamed.
TEST_F(RecordStoreTest, ScanTextsHandsOverRunsOfRecordsInTableOrder) {
  OpenBoth();
  ASSERT_TRUE(store_.Select(kFileTagTableName));
  constexpr int kRecords = 150;
  for (int i = 0; i < kRecords; ++i) {
    ASSERT_TRUE(store_.Add(FileTagRow(Numbered("h", i), Numbered("p", i), Numbered("", i, "+"))));
  }
  // Tags before path, the reverse of their schema order, so the texts must come in the order asked
  // for, not in field order.
  const int positions[] = {store_.FieldPosition(kTagsField), store_.FieldPosition(kPathField)};
  std::vector<std::string> seen;
  auto collect = [&](std::span<const std::string_view> run) {
    // Each run holds whole records: a non-empty run with a multiple of two texts, at most 64
    // records of two texts each.
    EXPECT_FALSE(run.empty());
    EXPECT_LE(run.size(), 2u * 64);
    EXPECT_EQ(run.size() % 2, 0u);
    for (std::string_view text : run) seen.emplace_back(text);
  };

  // From the first record to the end: each record as its tags, then its path.
  ASSERT_TRUE(store_.GoFirst());
  // ScanTexts returns the count of records visited, and it leaves the table at its end.
  EXPECT_EQ(store_.ScanTexts(positions, collect), kRecords);
  ASSERT_EQ(seen.size(), 2u * kRecords);
  for (int i = 0; i < kRecords; ++i) {
    EXPECT_EQ(seen[2 * i], Numbered("", i, "+"));
    EXPECT_EQ(seen[2 * i + 1], Numbered("p", i));
  }
  EXPECT_TRUE(store_.AtEnd());
  EXPECT_EQ(store_.last_status(), Status::kOk);

  // From a record in the middle.
  seen.clear();
  ASSERT_TRUE(store_.GoFirst());
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(store_.Skip());
  // After ten skips, it visits the 140 records left, starting with "10+".
  EXPECT_EQ(store_.ScanTexts(positions, collect), kRecords - 10);
  ASSERT_EQ(seen.size(), 2u * (kRecords - 10));
  EXPECT_EQ(seen.front(), "10+");
  EXPECT_EQ(seen.back(), Numbered("p", kRecords - 1));
  EXPECT_TRUE(store_.AtEnd());

  // Nothing to visit at the end, without positions, at a position without a field, or without a
  // current table.
  auto never = [](std::span<const std::string_view>) { ADD_FAILURE() << "visited"; };
  // At the end there is nothing to visit, so the result is 0 and there is no callback.
  EXPECT_EQ(store_.ScanTexts(positions, never), 0);
  ASSERT_TRUE(store_.GoFirst());
  // An empty position list is refused with kInvalidArgument.
  EXPECT_EQ(store_.ScanTexts({}, never), 0);
  EXPECT_EQ(store_.last_status(), Status::kInvalidArgument);
  const int no_field[] = {1, 4};
  // Position 4 is past filetag's three fields, so the scan gives kNotFound even though a valid
  // position stands beside it.
  EXPECT_EQ(store_.ScanTexts(no_field, never), 0);
  EXPECT_EQ(store_.last_status(), Status::kNotFound);
  const int zero[] = {0};
  EXPECT_EQ(store_.ScanTexts(zero, never), 0);
  const int too_many[kMaxScanFields + 1] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  // One position more than kMaxScanFields is refused with kInvalidArgument.
  EXPECT_EQ(store_.ScanTexts(too_many, never), 0);
  EXPECT_EQ(store_.last_status(), Status::kInvalidArgument);
  // None of the refused scans moved the current record, which is still the first one, "h0".
  EXPECT_EQ(store_.ReadText(kHashField), "h0");
  EXPECT_FALSE(store_.Select("nosuch"));
  EXPECT_EQ(store_.ScanTexts(positions, never), 0);
  EXPECT_EQ(store_.last_status(), Status::kNoCurrentTable);
}

// The tag table has integer fields before its text: the scan walks to the field by the schema. An
// integer field gives empty texts, as ReadText does, and a field asked for twice comes twice.
TEST_F(RecordStoreTest, ScanTextsAfterIntegerFieldsOfIntegerFieldsAndTwice) {
  OpenBoth();
  AddTags({{-1, 0, "a"}, {0, 1, "b"}, {0, 2, ""}});
  // Text, own id, text again: three texts per record, with one field asked for twice.
  const int positions[] = {store_.FieldPosition(kTagTextField), store_.FieldPosition(kOwnIdField),
                           store_.FieldPosition(kTagTextField)};
  std::vector<std::string> texts;
  ASSERT_TRUE(store_.GoFirst());
  EXPECT_EQ(store_.ScanTexts(positions,
                             [&](std::span<const std::string_view> run) {
                               for (std::string_view text : run) texts.emplace_back(text);
                             }),
            3);
  // Record by record: the text, an empty text for the integer, the text again. For the third
  // record, whose text is empty, all three are empty.
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "", "a", "b", "", "b", "", "", ""}));

  ASSERT_TRUE(store_.Select(kFileTagTableName));
  ASSERT_TRUE(store_.Add(FileTagRow("h", "p", "t+")));
  const int twice[] = {store_.FieldPosition(kPathField), store_.FieldPosition(kPathField)};
  texts.clear();
  ASSERT_TRUE(store_.GoFirst());
  EXPECT_EQ(store_.ScanTexts(twice,
                             [&](std::span<const std::string_view> run) {
                               for (std::string_view text : run) texts.emplace_back(text);
                             }),
            1);
  EXPECT_EQ(texts, (std::vector<std::string>{"p", "p"}));
}

// After a failed selection no table is current: reads are empty, finds fail and every change
// fails without reaching either table.
struct NoCurrentTableCase {
  const char* name;
  std::function<bool(RecordStore&)> operation;
};

// The fixture with both tables, plus an operation tried after the failed selection.
class NoCurrentTableTest : public RecordStoreTest,
                           public ::testing::WithParamInterface<NoCurrentTableCase> {};

TEST_P(NoCurrentTableTest, OperationFailsAndChangesNeitherTable) {
  OpenBoth();
  AddTags({{-1, 0, "a"}});
  ASSERT_TRUE(store_.Select(kFileTagTableName));
  ASSERT_TRUE(store_.Add(FileTagRow("h", "p", "a+")));
  // Both tables are read before the failed Select. After the operation, they must match in memory
  // and in their files.
  const std::vector<Row> tags_before = TableRows(kTagTableName);
  const std::vector<Row> files_before = TableRows(kFileTagTableName);

  EXPECT_FALSE(store_.Select("nosuch"));
  EXPECT_FALSE(GetParam().operation(store_));
  // With no table current, counts are 0, reads are empty and the table reads as at its end.
  EXPECT_EQ(store_.RecordCount(), 0);
  EXPECT_EQ(store_.FieldCount(), 0);
  EXPECT_EQ(store_.ReadText(kHashField), "");
  EXPECT_EQ(store_.ReadInt(kOwnIdField), 0);
  EXPECT_TRUE(store_.AtEnd());

  EXPECT_EQ(TableRows(kTagTableName), tags_before);
  EXPECT_EQ(TableRows(kFileTagTableName), files_before);
  EXPECT_EQ(ReopenedRows(kTagPath), tags_before);
  EXPECT_EQ(ReopenedRows(kFilePath), files_before);
}

INSTANTIATE_TEST_SUITE_P(
    AfterFailedSelection, NoCurrentTableTest,
    ::testing::Values(
        NoCurrentTableCase{"Clear", [](RecordStore& s) { return s.Clear(); }},
        NoCurrentTableCase{"AddFileTagRow", [](RecordStore& s) { return s.Add(FileTagRow("x", "y", "z")); }},
        NoCurrentTableCase{"AddTagRow",
                           [](RecordStore& s) {
                             // A row whose types fit taglist, so the refusal can only come from
                             // there being no current table.
                             return s.Add({std::int32_t{-1}, std::int32_t{9}, std::string("t")});
                           }},
        NoCurrentTableCase{"Write",
                           [](RecordStore& s) {
                             // A write of a field filetag has, so the refusal can only come from
                             // there being no current table.
                             return s.Write({{kTagsField, std::string("w")}});
                           }},
        NoCurrentTableCase{"DeleteThenPurge", [](RecordStore& s) { return s.DeleteCurrent() || s.Purge(); }},
        NoCurrentTableCase{"SetPassword", [](RecordStore& s) { return s.SetPassword("pw") == Status::kOk; }},
        NoCurrentTableCase{"GoFirst", [](RecordStore& s) { return s.GoFirst(); }},
        NoCurrentTableCase{"Find",
                           [](RecordStore& s) { return s.Find([](const RecordView&) { return true; }); }},
        NoCurrentTableCase{"FindEqual",
                           [](RecordStore& s) { return s.FindEqual(kHashField, std::string("h")); }}),
    [](const ::testing::TestParamInfo<NoCurrentTableCase>& info) { return std::string(info.param.name); });

// Which passwords open which files.
struct PasswordCase {
  const char* name;
  const char* set_password;  // nullptr: the file stays plain
  const char* open_password;
  Status expected;
};

class OpenPasswordTest : public RecordStoreTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(OpenPasswordTest, OpenSucceedsOnlyWhenThePasswordFits) {
  const PasswordCase& c = GetParam();
  ASSERT_EQ(store_.OpenTable(kFilePath), Status::kOk);
  ASSERT_TRUE(store_.Add(FileTagRow("h", "p", "t+")));
  if (c.set_password != nullptr) {
    ASSERT_EQ(store_.SetPassword(c.set_password), Status::kOk);
  }
  store_.CloseAll();
  const std::vector<std::uint8_t> before = *fs_.Contents(kFilePath);

  // An empty password means none: the file is encrypted only when a non-empty password was set.
  EXPECT_EQ(store_.IsEncrypted(kFilePath), c.set_password != nullptr && *c.set_password != '\0');
  EXPECT_EQ(store_.OpenTable(kFilePath, false, c.open_password), c.expected);
  if (c.expected == Status::kOk) {
    EXPECT_EQ(ReadAll(store_), (std::vector<Row>{FileTagRow("h", "p", "t+")}));
  } else {
    EXPECT_FALSE(store_.IsOpen(kFilePath));  // a table that failed to open stays closed
    // A refused open leaves the file byte for byte.
    EXPECT_EQ(*fs_.Contents(kFilePath), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passwords, OpenPasswordTest,
    ::testing::Values(PasswordCase{"PlainWithoutPassword", nullptr, "", Status::kOk},
                      PasswordCase{"PlainWithPassword", nullptr, "secret", Status::kWrongPassword},
                      PasswordCase{"EncryptedWithoutPassword", "secret", "", Status::kWrongPassword},
                      PasswordCase{"EncryptedWithWrongPassword", "secret", "Secret", Status::kWrongPassword},
                      PasswordCase{"EncryptedWithItsPassword", "secret", "secret", Status::kOk},
                      PasswordCase{"ChineseAndSpacesPassword", "密码 1", "密码 1", Status::kOk},
                      PasswordCase{"EncryptionRemoved", "", "", Status::kOk}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.name); });

TEST_F(RecordStoreTest, SetPasswordRekeysRemovesAndRefusesQuestionMark) {
  OpenBoth();
  ASSERT_TRUE(store_.Add(FileTagRow("h", "p", "t+")));
  // '?' is refused with kInvalidArgument, and the file stays plain.
  EXPECT_EQ(store_.SetPassword("?"), Status::kInvalidArgument);
  EXPECT_FALSE(store_.IsEncrypted(kFilePath));
  ASSERT_EQ(store_.SetPassword("one"), Status::kOk);
  ASSERT_EQ(store_.SetPassword("two"), Status::kOk);
  ASSERT_TRUE(store_.Add(FileTagRow("h2", "p2", "")));  // appends under the new key
  const std::vector<Row> want = {FileTagRow("h", "p", "t+"), FileTagRow("h2", "p2", "")};
  {
    RecordStore other(TestOptions(&fs_));
    // After the rekey to 'two', the old password is refused.
    EXPECT_EQ(other.OpenTable(kFilePath, true, "one"), Status::kWrongPassword);
  }
  EXPECT_EQ(ReopenedRows(kFilePath, "two"), want);
  ASSERT_EQ(store_.SetPassword(""), Status::kOk);
  EXPECT_FALSE(store_.IsEncrypted(kFilePath));
  EXPECT_EQ(ReopenedRows(kFilePath), want);
  // No temporary '.new' file is left behind by the three rewrites.
  EXPECT_FALSE(fs_.Exists("data/filetag.edb.new"));
}

// Several tables given one password share one key derivation, but each file keeps an id of its own
// that its frames are bound to: under one file's header, the other's log of the very same records, at
// the very same offsets, does not verify.
TEST_F(RecordStoreTest, PasswordOfSeveralTablesKeepsEachFileBoundToItself) {
  constexpr char kOtherPath[] = "data/other.edb";
  ASSERT_EQ(store_.CreateTable(kOtherPath, FileTagTableFields()), Status::kOk);
  ASSERT_EQ(store_.OpenTable(kOtherPath), Status::kOk);
  ASSERT_TRUE(store_.Add(FileTagRow("h", "p", "t+")));
  ASSERT_EQ(store_.OpenTable(kFilePath), Status::kOk);
  ASSERT_TRUE(store_.Add(FileTagRow("h", "p", "t+")));
  const std::string_view names[] = {"filetag", "taglist", "other"};
  // One status per name, in the given order. taglist is not open in this test, so it gets
  // kNotFound, while the tables on either side still get the password.
  EXPECT_EQ(store_.SetPasswordOfTables(names, "pw"),
            (std::vector<Status>{Status::kOk, Status::kNotFound, Status::kOk}));
  EXPECT_EQ(store_.FieldName(1), kHashField) << "the last name's table is current";
  EXPECT_FALSE(store_.IsEncrypted(kTagPath)) << "a table that is not open is left alone";
  store_.CloseAll();
  EXPECT_EQ(ReopenedRows(kFilePath, "pw"), (std::vector<Row>{FileTagRow("h", "p", "t+")}));
  EXPECT_EQ(ReopenedRows(kOtherPath, "pw"), (std::vector<Row>{FileTagRow("h", "p", "t+")}));

  // Keeps filetag's header, the first kDataStart bytes, and appends other's bytes from kDataStart
  // on: the same records at the same offsets, under the wrong file's header.
  std::vector<std::uint8_t> spliced(fs_.Contents(kFilePath)->begin(), fs_.Contents(kFilePath)->begin() + kDataStart);
  const std::vector<std::uint8_t>& other = *fs_.Contents(kOtherPath);
  spliced.insert(spliced.end(), other.begin() + kDataStart, other.end());
  fs_.SetContents(kFilePath, spliced);
  // The spliced file must fail to open, because its frames are bound to the other file.
  EXPECT_NE(store_.OpenTable(kFilePath, true, "pw"), Status::kOk);
}

// A password change told to stop at a given report: every table ends under exactly one password, the
// old or the new, with all its records, and the stopped table goes on working as it was.
struct StopCase {
  const char* name;
  std::string stop_in;  // the table whose report answers stop; empty: none does
  std::uint32_t stop_at;
  std::vector<Status> statuses;  // taglist, filetag
  std::vector<std::uint32_t> file_reports;
};
// Lets gtest print a case by its name alone.
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class PasswordStopTest : public RecordStoreTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(PasswordStopTest, StoppedTablesKeepTheirOldPasswordAndAllRecords) {
  const StopCase& c = GetParam();
  OpenBoth();
  AddTags({{-1, 0, std::string("t")}});
  ASSERT_TRUE(store_.Select(kFileTagTableName));
  std::vector<Row> files;
  // 2500 records, so filetag's rewrite reports progress several times.
  for (int i = 0; i < 2500; ++i) {
    // Appended: GCC 12 at -O3 warns falsely about "h" + std::to_string(i).
    files.push_back(FileTagRow(std::string("h").append(std::to_string(i)), "p", "t+"));
    ASSERT_TRUE(store_.Add(files.back()));
  }
  std::vector<std::uint32_t> file_reports;
  const RewriteProgress progress = [&](std::string_view name, std::uint32_t written, std::uint32_t total) {
    // total is the table's record count: 1 for taglist and 2500 for filetag.
    EXPECT_EQ(total, name == kFileTagTableName ? 2500u : 1u);
    if (name == kFileTagTableName) file_reports.push_back(written);
    // Returning false asks the change to stop. The answer is false only at the one named table and
    // count.
    return !(name == c.stop_in && written == c.stop_at);
  };
  const std::string_view names[] = {kTagTableName, kFileTagTableName};
  // Statuses come in name order: taglist first, then filetag.
  EXPECT_EQ(store_.SetPasswordOfTables(names, "pw", progress), c.statuses);
  EXPECT_EQ(file_reports, c.file_reports);
  EXPECT_FALSE(fs_.Exists("data/filetag.edb.new"));
  EXPECT_FALSE(fs_.Exists("data/taglist.edb.new"));

  ASSERT_TRUE(store_.Select(kFileTagTableName));
  files.push_back(FileTagRow("after", "p", ""));
  ASSERT_TRUE(store_.Add(files.back())) << "the table works on after the change";
  // The password each table should now open with: 'pw' where the change succeeded, none where it
  // was stopped.
  const auto password_of = [&](std::size_t table) { return c.statuses[table] == Status::kOk ? "pw" : ""; };
  EXPECT_EQ(store_.IsEncrypted(kTagPath), c.statuses[0] == Status::kOk);
  EXPECT_EQ(store_.IsEncrypted(kFilePath), c.statuses[1] == Status::kOk);
  EXPECT_EQ(ReopenedRows(kTagPath, password_of(0)), (std::vector<Row>{{-1, 0, std::string("t")}}));
  EXPECT_EQ(ReopenedRows(kFilePath, password_of(1)), files);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordStopTest,
    ::testing::Values(
        StopCase{"NeverStopped", "", 0, {Status::kOk, Status::kOk}, {0, 1024, 2048, 2500}},
        StopCase{
            "StoppedBeforeTheFirstTable", kTagTableName, 0, {Status::kCancelled, Status::kCancelled}, {}},
        StopCase{"StoppedInTheMiddleOfTheSecondTable",
                 kFileTagTableName,
                 2048,
                 {Status::kOk, Status::kCancelled},
                 {0, 1024, 2048}},
        StopCase{"StoppedWithAllRecordsWrittenBeforeTheFileIsReplaced",
                 kFileTagTableName,
                 2500,
                 {Status::kOk, Status::kCancelled},
                 {0, 1024, 2048, 2500}}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

struct SchemaCase {
  const char* name;
  std::vector<FieldDef> fields;
};

class CreateSchemaTest : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(CreateSchemaTest, BadSchemaIsRefusedAndNoFileIsWritten) {
  MemoryFileSystem fs;
  RecordStore store(TestOptions(&fs));
  EXPECT_EQ(store.CreateTable("t.edb", GetParam().fields), Status::kInvalidArgument);
  // A refused schema writes nothing, so no file appears.
  EXPECT_FALSE(fs.Exists("t.edb"));
}

INSTANTIATE_TEST_SUITE_P(
    Schemas, CreateSchemaTest,
    ::testing::Values(SchemaCase{"NoFields", {}}, SchemaCase{"EmptyName", {{"", FieldType::kText, 10}}},
                      SchemaCase{"NameOver16Bytes", {{"abcdefghijklmnopq", FieldType::kText, 10}}},
                      SchemaCase{"RepeatedName",
                                 {{"a", FieldType::kText, 10}, {"a", FieldType::kInteger, 1}}},
                      SchemaCase{"TextLengthZero", {{"a", FieldType::kText, 0}}},
                      SchemaCase{"TextLengthOver1024", {{"a", FieldType::kText, 1025}}},
                      SchemaCase{"NegativeIntegerLength", {{"a", FieldType::kInteger, -1}}},
                      SchemaCase{"UnknownType", {{"a", static_cast<FieldType>(7), 10}}}),
    [](const ::testing::TestParamInfo<SchemaCase>& info) { return std::string(info.param.name); });

TEST_F(RecordStoreTest, CreateRefusesExistingFileAndOpenReportsMissingOne) {
  // Creating over an existing file gives kExists, and opening a missing one gives kNotFound.
  EXPECT_EQ(store_.CreateTable(kTagPath, TagTableFields()), Status::kExists);
  EXPECT_EQ(store_.OpenTable("data/missing.edb"), Status::kNotFound);
}

TEST_F(RecordStoreTest, AddRefusesWrongCountOrTypes) {
  OpenBoth();
  // Two values for three fields, then an integer where filetag's second field is text. Both are
  // refused, and no record is added.
  EXPECT_FALSE(store_.Add({std::string("only"), std::string("two")}));
  EXPECT_FALSE(store_.Add({std::string("h"), std::int32_t{1}, std::string("t")}));
  EXPECT_EQ(store_.last_status(), Status::kInvalidArgument);
  EXPECT_EQ(store_.RecordCount(), 0);
}

TEST_F(RecordStoreTest, BatchIsDurableWhenOutermostBatchEnds) {
  OpenBoth();
  {
    RecordStore::Batch outer(store_);
    {
      // An inner batch's Commit only hands its changes to the outer batch, so nothing reaches the
      // file before the outer Commit.
      RecordStore::Batch inner(store_);
      ASSERT_TRUE(store_.Add(FileTagRow("a", "a", "")));
      ASSERT_EQ(inner.Commit(), Status::kOk);
    }
    ASSERT_TRUE(store_.Add(FileTagRow("b", "b", "")));
    EXPECT_EQ(ReopenedRows(kFilePath), std::vector<Row>{});  // nothing committed yet
    // The outer batch spans both tables, and its one Commit makes both durable.
    AddTags({{-1, 0, "t"}});
    EXPECT_EQ(outer.Commit(), Status::kOk);
  }
  EXPECT_EQ(ReopenedRows(kFilePath), (std::vector<Row>{FileTagRow("a", "a", ""), FileTagRow("b", "b", "")}));
  EXPECT_EQ(ReopenedRows(kTagPath), (std::vector<Row>{{-1, 0, "t"}}));
}

// How a batch ends without committing: each way leaves both tables, in memory and in their files
// byte for byte, as the last commit before the batch left them.
struct UnfinishedBatch {
  const char* name;
  // Changes both tables, fails a step somewhere, and ends the batch (or the batches) its own way;
  // returns what the outermost Commit gave, kOk when it was never called.
  std::function<Status(RecordStore&)> run;
  Status result;
};
void PrintTo(const UnfinishedBatch& c, std::ostream* out) { *out << c.name; }

// The changes every case makes before its failure: a record added to each table, one rewritten and
// one deleted.
bool ChangeBoth(RecordStore& store) {
  // The && chain stops at the first step that fails and returns false there.
  return store.Select(kTagTableName) && store.Add({std::int32_t{-1}, std::int32_t{1}, std::string("new")}) &&
         store.GoFirst() && store.Write({{kTagTextField, std::string("changed")}}) &&
         store.Select(kFileTagTableName) && store.Add(FileTagRow("k9", "p9", "t+")) && store.GoFirst() &&
         store.DeleteCurrent() && store.Purge();
}

const UnfinishedBatch kUnfinishedBatches[] = {
    {"EndsWithoutCommit",
     [](RecordStore& store) {
       // The batch is destroyed without Commit, which throws away every change made in it.
       RecordStore::Batch batch(store);
       EXPECT_TRUE(ChangeBoth(store));
       return Status::kOk;
     },
     Status::kOk},
    {"CommitsAfterAFailedChange",
     [](RecordStore& store) {
       RecordStore::Batch batch(store);
       EXPECT_TRUE(ChangeBoth(store));
       EXPECT_FALSE(store.Add({std::string("too few")}));  // kInvalidArgument, the first failure
       // Later changes are refused with the first failure, whatever they are.
       EXPECT_FALSE(store.Add(FileTagRow("k8", "p8", "t+")));
       EXPECT_EQ(store.last_status(), Status::kInvalidArgument);
       EXPECT_FALSE(store.Select("nothing"));
       EXPECT_FALSE(store.Clear());
       // Commit reports the first failure, kInvalidArgument, and keeps none of the changes.
       return batch.Commit();
     },
     Status::kInvalidArgument},
    {"CommitsAfterAChangeWithoutARecord",
     [](RecordStore& store) {
       RecordStore::Batch batch(store);
       EXPECT_TRUE(ChangeBoth(store));
       // GoTo(-1) leaves no current record, so the write that follows fails with kNotFound.
       store.GoTo(-1);
       EXPECT_FALSE(store.Write({{kTagsField, std::string("x")}}));  // kNotFound: no current record
       return batch.Commit();
     },
     Status::kNotFound},
    {"InnerBatchFails",
     [](RecordStore& store) {
       RecordStore::Batch outer(store);
       EXPECT_TRUE(ChangeBoth(store));
       {
         RecordStore::Batch inner(store);
         EXPECT_FALSE(store.Add({std::string("too few")}));
         // The inner failure becomes the outer's: the outer Commit then gives kInvalidArgument,
         // though the Select after it succeeds.
         EXPECT_EQ(inner.Commit(), Status::kInvalidArgument);
       }
       EXPECT_TRUE(store.Select(kFileTagTableName));
       return outer.Commit();
     },
     Status::kInvalidArgument},
    {"InnerBatchEndsWithoutCommit",
     [](RecordStore& store) {
       RecordStore::Batch outer(store);
       {
         RecordStore::Batch inner(store);
         EXPECT_TRUE(ChangeBoth(store));
       }
       // The inner batch ended without Commit, so the outer Commit gives kCancelled.
       return outer.Commit();
     },
     Status::kCancelled},
    {"OuterEndsWithoutCommitAfterACommittedInner",
     [](RecordStore& store) {
       RecordStore::Batch outer(store);
       RecordStore::Batch inner(store);
       EXPECT_TRUE(ChangeBoth(store));
       EXPECT_EQ(inner.Commit(), Status::kOk);  // the outermost decides
       // The inner batch is destroyed first, committed. The outer is then destroyed without
       // Commit, which discards the inner's changes too.
       return Status::kOk;
     },
     Status::kOk},
};

class UnfinishedBatchTest : public RecordStoreTest, public ::testing::WithParamInterface<UnfinishedBatch> {};

TEST_P(UnfinishedBatchTest, LeavesBothTablesAsTheyWereCommitted) {
  OpenBoth();
  AddTags({{-1, 0, "a"}, {0, 1, "b"}});
  ASSERT_TRUE(store_.Select(kFileTagTableName));
  ASSERT_TRUE(store_.Add(FileTagRow("k1", "p1", "x+")));
  ASSERT_TRUE(store_.Add(FileTagRow("k2", "p2", "y+")));
  // Byte copies of both files, compared with == after the run.
  const std::vector<std::uint8_t> tag_file = *fs_.Contents(kTagPath);
  const std::vector<std::uint8_t> file_file = *fs_.Contents(kFilePath);
  const std::vector<Row> tag_rows = TableRows(kTagTableName);
  const std::vector<Row> file_rows = TableRows(kFileTagTableName);

  // Each case must return its expected status, kOk for the ways that never call the outermost
  // Commit.
  EXPECT_EQ(GetParam().run(store_), GetParam().result);

  EXPECT_EQ(TableRows(kTagTableName), tag_rows);
  EXPECT_EQ(TableRows(kFileTagTableName), file_rows);
  EXPECT_TRUE(*fs_.Contents(kTagPath) == tag_file);
  EXPECT_TRUE(*fs_.Contents(kFilePath) == file_file);
  EXPECT_EQ(ReopenedRows(kTagPath), tag_rows);
  EXPECT_EQ(ReopenedRows(kFilePath), file_rows);
  // The store takes the next batch as usual.
  RecordStore::Batch next(store_);
  ASSERT_TRUE(ChangeBoth(store_));
  EXPECT_EQ(next.Commit(), Status::kOk);
  // ChangeBoth adds one filetag record and purges another, so filetag keeps its size, while
  // taglist gains one.
  EXPECT_EQ(ReopenedRows(kFilePath).size(), file_rows.size());
  EXPECT_EQ(ReopenedRows(kTagPath).size(), tag_rows.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, UnfinishedBatchTest, ::testing::ValuesIn(kUnfinishedBatches),
                         [](const auto& info) { return std::string(info.param.name); });

// A batch large enough to reach the file before its commit, and a commit whose every write is
// refused in turn: each failed commit cuts the file back to what it was and says why.
TEST_F(RecordStoreTest, AFailedCommitLeavesTheFileByteForByte) {
  OpenBoth();
  ASSERT_TRUE(store_.Select(kFileTagTableName));
  ASSERT_TRUE(store_.Add(FileTagRow("k1", "p1", "x+")));
  const std::vector<std::uint8_t> before = *fs_.Contents(kFilePath);
  const auto fill = [&] {
    RecordStore::Batch batch(store_);
    for (int i = 0; i < 3000; ++i) {
      // Adding stops at the first refusal, and Commit then reports it.
      if (!store_.Add(FileTagRow(std::to_string(i), std::string(100, 'p'), "t+"))) break;
    }
    return batch.Commit();
  };
  const std::int64_t start = fs_.mutating_calls();
  ASSERT_EQ(fill(), Status::kOk);
  const std::int64_t calls = fs_.mutating_calls() - start;
  // More calls than a bare commit makes, so frames were written to the file before the commit
  // itself.
  ASSERT_GT(calls, 4) << "the batch must reach the file before its commit";
  for (std::int64_t failing = 0; failing < calls; ++failing) {
    SCOPED_TRACE("write " + std::to_string(failing) + " of " + std::to_string(calls) + " refused");
    // Each round starts again from the one-record file: its bytes are put back, the table is
    // reopened, and exactly one call of the fill is refused.
    fs_.SetContents(kFilePath, before);
    store_.CloseAll();
    ASSERT_EQ(store_.OpenTable(kFilePath), Status::kOk);
    fs_.FailCalls(failing, 1);
    const Status s = fill();
    if (s == Status::kOk) continue;  // the refused call was one the commit could do without
    EXPECT_TRUE(*fs_.Contents(kFilePath) == before);
    EXPECT_EQ(ReadAll(store_), std::vector<Row>{FileTagRow("k1", "p1", "x+")});
  }
}

TEST_F(RecordStoreTest, CompactionKeepsRecordsMarksAndOrder) {
  StoreOptions options = TestOptions(&fs_);
  // A low threshold, so the dead log left by the rewrites soon leads to a compaction.
  options.compact_min_bytes = 1024;
  RecordStore store(options);
  // Opens filetag, which SetUp created on fs_.
  ASSERT_EQ(store.OpenTable(kFilePath), Status::kOk);
  std::vector<Row> want;
  for (int i = 0; i < 50; ++i) {
    std::string hash(1, 'h');
    hash += std::to_string(i);
    want.push_back(FileTagRow(hash, "p", ""));
    ASSERT_TRUE(store.Add(want.back()));
  }
  // Forty rewrites of a 400-byte text leave some 16 KB of dead log behind.
  for (int round = 0; round < 40; ++round) {
    store.GoFirst();
    want[0][2] = std::string(400, static_cast<char>('a' + round % 26));
    ASSERT_TRUE(store.Write({{kTagsField, want[0][2]}}));
  }
  store.Skip();
  ASSERT_TRUE(store.DeleteCurrent());
  // Under 4096 bytes means the file was compacted at least once, since the rewrites alone passed
  // that size many times over.
  EXPECT_LT(fs_.Contents(kFilePath)->size(), 4096u);
  store.CloseAll();

  ASSERT_EQ(store.OpenTable(kFilePath), Status::kOk);
  EXPECT_EQ(ReadAll(store), want);
  ASSERT_TRUE(store.Purge());  // the mark on the second record outlived the rewrite
  // The purge dropped the second record, "h1".
  want.erase(want.begin() + 1);
  EXPECT_EQ(ReadAll(store), want);
}

}  // namespace
}  // namespace vellumark::store
