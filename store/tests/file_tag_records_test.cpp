// The tags of files and folders in the file-tag table: folder keys, the find by key, and
// assignments that replace tags, share one record per key and keep the first path.

#include "store/file_tag_records.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fingerprint/tests/md5_oracle.h"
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

constexpr char kFilePath[] = "data/filetag.edb";

// Keys shaped like fingerprints; kA2 differs from kA in its last byte only.
const std::string kA = "0cc175b9c0f1b6a831c399e269772661";
const std::string kA2 = "0cc175b9c0f1b6a831c399e269772662";
const std::string kB = "900150983cd24fb0d6963f7d28e17f72";
const std::string kC = "f96b697d7cb7938d525a2f31aaf161d0";

class FileTagRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(store_.CreateTable(kFilePath, FileTagTableFields()), Status::kOk);
    ASSERT_EQ(store_.OpenTable(kFilePath), Status::kOk);
  }
  void AddDirectly(const std::vector<Row>& rows) {
    ASSERT_TRUE(store_.Select(kFileTagTableName));
    for (const Row& row : rows) ASSERT_TRUE(store_.Add(row));
  }
  std::vector<Row> Rows() {
    EXPECT_TRUE(store_.Select(kFileTagTableName));
    return ReadAll(store_);
  }
  // What a program started afresh would read from the file.
  std::vector<Row> FileRows() {
    RecordStore reader(TestOptions(&fs_));
    EXPECT_EQ(reader.OpenTable(kFilePath, true), Status::kOk);
    return ReadAll(reader);
  }

  MemoryFileSystem fs_;
  RecordStore store_{TestOptions(&fs_)};
};

// ---- Folder keys

TEST(FolderKeyTest, IsTheDigestOfThePathBytesAsGiven) {
  const std::string paths[] = {
      "C:\\a",
      "C:\\a\\",
      "c:\\a",
      "C:\\a ",
      "C:/a",
      "D:\\\xd7\xca\xc1\xcf\\\xb9\xa4\xd7\xf7",  // D:\资料\工作 in code page 936
      "",
  };
  std::vector<std::string> keys;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const std::string key = FolderKey(path);
    const auto md5 = fingerprint::testing::OracleMd5Text(path);
    ASSERT_TRUE(md5.has_value()) << "the independent MD5 is not available";
    EXPECT_EQ(key, *md5);
    for (const std::string& earlier : keys) EXPECT_NE(key, earlier);
    keys.push_back(key);
  }
}

TEST_F(FileTagRecordsTest, FolderRecordIsFoundByItsPathTextOnly) {
  const TagTarget folder{FolderKey("C:\\a"), "C:\\a"};
  ASSERT_EQ(AssignTags(store_, {&folder, 1}, "工作+"), Status::kOk);
  EXPECT_EQ(FindTagsByKey(store_, FolderKey("C:\\a")), "工作+");
  // The same folder written with a trailing backslash, or renamed, is another folder.
  EXPECT_EQ(FindTagsByKey(store_, FolderKey("C:\\a\\")), std::nullopt);
  EXPECT_EQ(FindTagsByKey(store_, FolderKey("C:\\b")), std::nullopt);
  EXPECT_EQ(Rows(), (std::vector<Row>{FileTagRow(folder.key, "C:\\a", "工作+")}));
}

// ---- Assignments

struct AssignStep {
  std::vector<TagTarget> targets;
  std::string tags;
};

struct AssignCase {
  const char* name;
  std::vector<AssignStep> steps;
  std::vector<Row> rows;  // the table afterwards, in table order
};

void PrintTo(const AssignCase& c, std::ostream* os) { *os << c.name; }

const AssignCase kAssignCases[] = {
    {"ReplacesRatherThanMerges",
     {{{{kA, "C:\\a.txt"}}, "工作+报告+"}, {{{kA, "C:\\a.txt"}}, "照片+"}},
     {FileTagRow(kA, "C:\\a.txt", "照片+")}},
    {"RetaggedUnderAnotherPathKeepsTheOldPath",
     {{{{kA, "C:\\old\\a.txt"}}, "工作+"}, {{{kA, "D:\\new\\b.txt"}}, "照片+"}},
     {FileTagRow(kA, "C:\\old\\a.txt", "照片+")}},
    {"EqualKeysInOneCallShareARecordUnderTheFirstPath",
     {{{{kA, "C:\\one.txt"}, {kA, "C:\\copy.txt"}}, "工作+"}},
     {FileTagRow(kA, "C:\\one.txt", "工作+")}},
    // kB is added by the call and found again by its third target; kA is found from before.
    {"RecordAddedEarlierInTheCallIsFoundByALaterTarget",
     {{{{kA, "C:\\a.txt"}}, "工作+"}, {{{kB, "C:\\b.txt"}, {kA, "C:\\x.txt"}, {kB, "C:\\y.txt"}}, "报告+"}},
     {FileTagRow(kA, "C:\\a.txt", "报告+"), FileTagRow(kB, "C:\\b.txt", "报告+")}},
    {"EveryTargetGetsTheTextInTargetOrder",
     {{{{kC, "C:\\c"}, {kA, "C:\\a"}, {kB, "C:\\b"}}, "工作+报告+"}},
     {FileTagRow(kC, "C:\\c", "工作+报告+"), FileTagRow(kA, "C:\\a", "工作+报告+"),
      FileTagRow(kB, "C:\\b", "工作+报告+")}},
    {"KeysDifferingInOneByteAreTwoRecords",
     {{{{kA, "C:\\a"}}, "工作+"}, {{{kA2, "C:\\a2"}}, "照片+"}},
     {FileTagRow(kA, "C:\\a", "工作+"), FileTagRow(kA2, "C:\\a2", "照片+")}},
    // Texts go in as they come: a tag holding "+" and an empty tag are not told apart.
    {"TagListTextIsStoredAsGiven",
     {{{{kA, "C:\\a"}}, "C+++工作+"}, {{{kB, "C:\\b"}}, "+"}},
     {FileTagRow(kA, "C:\\a", "C+++工作+"), FileTagRow(kB, "C:\\b", "+")}},
};

class AssignTagsTest : public FileTagRecordsTest, public ::testing::WithParamInterface<AssignCase> {};

TEST_P(AssignTagsTest, LeavesTheExpectedRecords) {
  const AssignCase& c = GetParam();
  for (const AssignStep& step : c.steps) {
    ASSERT_EQ(AssignTags(store_, step.targets, step.tags), Status::kOk);
    // The last target's record is current, so its tags can be read back at once.
    EXPECT_EQ(store_.ReadText(kHashField), step.targets.back().key);
    EXPECT_EQ(store_.ReadText(kTagsField), step.tags);
  }
  EXPECT_EQ(Rows(), c.rows);
  EXPECT_EQ(FileRows(), c.rows);
  for (const Row& row : c.rows) {
    EXPECT_EQ(FindTagsByKey(store_, std::get<std::string>(row[0])), std::get<std::string>(row[2]));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AssignTagsTest, ::testing::ValuesIn(kAssignCases),
                         [](const ::testing::TestParamInfo<AssignCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(FileTagRecordsTest, FindAndAssignTakeTheFirstRecordOfAKeyWhereverTheCurrentRecordIs) {
  // Duplicates can only come from elsewhere, such as a table written by an older program.
  AddDirectly({FileTagRow(kB, "C:\\b", "乙+"), FileTagRow(kA, "C:\\first", "甲+"),
               FileTagRow(kA, "C:\\second", "丙+")});
  // Past the last record, where a find that went on from the current record would see nothing.
  for (store_.GoFirst(); !store_.AtEnd(); store_.Skip()) {
  }
  EXPECT_EQ(FindTagsByKey(store_, kA), "甲+");
  // On the second kA, from where a find would miss the first.
  ASSERT_TRUE(store_.Skip());
  const TagTarget target{kA, "C:\\third"};
  ASSERT_EQ(AssignTags(store_, {&target, 1}, "丁+"), Status::kOk);
  EXPECT_EQ(Rows(), (std::vector<Row>{FileTagRow(kB, "C:\\b", "乙+"), FileTagRow(kA, "C:\\first", "丁+"),
                                      FileTagRow(kA, "C:\\second", "丙+")}));
  EXPECT_EQ(FindTagsByKey(store_, kC), std::nullopt);
}

TEST_F(FileTagRecordsTest, LongPathAndTagTextsAreStoredWhole) {
  std::string path = "D:";
  while (path.size() <= 300) path += "\\\xd7\xca\xc1\xcf";  // \资料
  std::string tags;
  while (tags.size() <= 900) tags += "工作报告照片+";
  ASSERT_GT(path.size(), std::size_t{200});  // wider than the path field
  ASSERT_GT(tags.size(), std::size_t{512});  // wider than the tag field
  const TagTarget targets[] = {{kA, path}, {kB, "C:\\b"}};
  ASSERT_EQ(AssignTags(store_, targets, tags), Status::kOk);
  const std::string longer = tags + tags;
  ASSERT_EQ(AssignTags(store_, {&targets[1], 1}, longer), Status::kOk);
  const std::vector<Row> want = {FileTagRow(kA, path, tags), FileTagRow(kB, "C:\\b", longer)};
  EXPECT_EQ(Rows(), want);
  EXPECT_EQ(FileRows(), want);
  EXPECT_EQ(FindTagsByKey(store_, kB), longer);
}

// ---- The empty key and refused calls

TEST_F(FileTagRecordsTest, EmptyKeyIsNeverFound) {
  // A record under the empty key, as an older program left for an unreadable file.
  AddDirectly({FileTagRow("", "C:\\unreadable", "工作+")});
  EXPECT_EQ(FindTagsByKey(store_, ""), std::nullopt);
}

struct RefusalCase {
  const char* name;
  std::vector<FieldDef> fields;  // of the file-tag table
  bool read_only;
  std::vector<TagTarget> targets;
  Status status;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

const std::vector<FieldDef> kWiderFields = {{kHashField, FieldType::kText, 32},
                                            {kPathField, FieldType::kText, 200},
                                            {kTagsField, FieldType::kText, 512},
                                            {"extra", FieldType::kInteger, 1}};

// Each call has a target with a record followed by one without, so a call that went ahead and
// failed only at the add would have rewritten the first record by then.
const RefusalCase kRefusalCases[] = {
    {"EmptyKeyLast",
     {FileTagTableFields().begin(), FileTagTableFields().end()},
     false,
     {{kA, "C:\\a"}, {kB, "C:\\b"}, {"", "C:\\unreadable"}},
     Status::kInvalidArgument},
    {"EmptyKeyAlone",
     {FileTagTableFields().begin(), FileTagTableFields().end()},
     false,
     {{"", "C:\\unreadable"}},
     Status::kInvalidArgument},
    {"TableOfOtherFields", kWiderFields, false, {{kA, "C:\\a"}, {kB, "C:\\b"}}, Status::kInvalidArgument},
    {"ReadOnlyTable",
     {FileTagTableFields().begin(), FileTagTableFields().end()},
     true,
     {{kA, "C:\\a"}, {kB, "C:\\b"}},
     Status::kReadOnly},
};

class RefusedAssignmentTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedAssignmentTest, WritesNothing) {
  const RefusalCase& c = GetParam();
  MemoryFileSystem fs;
  std::vector<Row> before;
  {
    RecordStore setup(TestOptions(&fs));
    ASSERT_EQ(setup.CreateTable(kFilePath, c.fields), Status::kOk);
    ASSERT_EQ(setup.OpenTable(kFilePath), Status::kOk);
    const std::int32_t extra = 7;
    for (const Row& row : {FileTagRow(kA, "C:\\a", "旧+"), FileTagRow("", "C:\\unreadable", "旧+")}) {
      Row values = row;
      if (c.fields.size() > 3) values.push_back(extra);
      ASSERT_TRUE(setup.Add(values));
      before.push_back(values);
    }
  }
  RecordStore store(TestOptions(&fs));
  ASSERT_EQ(store.OpenTable(kFilePath, c.read_only), Status::kOk);
  const std::int64_t calls = fs.mutating_calls();
  EXPECT_EQ(AssignTags(store, c.targets, "新+"), c.status);
  EXPECT_EQ(fs.mutating_calls(), calls);
  ASSERT_TRUE(store.Select(kFileTagTableName));
  EXPECT_EQ(ReadAll(store), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedAssignmentTest, ::testing::ValuesIn(kRefusalCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.name);
                         });

// A file-tag table that failed to open must not send a find or an assignment to the table that
// happens to be current, even one with the same fields and the key in it.
TEST(FileTagTableNotOpenTest, FindAndAssignLeaveTheOtherTableAlone) {
  MemoryFileSystem fs;
  RecordStore store(TestOptions(&fs));
  constexpr char kOtherPath[] = "data/other.edb";
  ASSERT_EQ(store.CreateTable(kOtherPath, FileTagTableFields()), Status::kOk);
  ASSERT_EQ(store.OpenTable(kOtherPath), Status::kOk);
  const std::vector<Row> rows = {FileTagRow(kB, "C:\\b", "乙+"), FileTagRow(kA, "C:\\a", "甲+")};
  for (const Row& row : rows) ASSERT_TRUE(store.Add(row));
  ASSERT_TRUE(store.GoFirst());  // the other table's current record is its first
  const std::int64_t calls = fs.mutating_calls();

  EXPECT_EQ(FindTagsByKey(store, kA), std::nullopt);
  const TagTarget targets[] = {{kA, "C:\\a"}, {kC, "C:\\c"}};
  EXPECT_EQ(AssignTags(store, targets, "新+"), Status::kNotFound);

  EXPECT_EQ(fs.mutating_calls(), calls);
  ASSERT_TRUE(store.Select("other"));
  EXPECT_EQ(store.ReadText(kHashField), kB);
  EXPECT_EQ(ReadAll(store), rows);
}

// Out of memory for the index a look-up by key needs: the assignment fails with that status, and
// the target whose look-up failed does not get a second record by guess.
TEST(FileTagRecordsOutOfMemoryTest, AFailedLookUpFailsTheWholeAssignment) {
  MemoryFileSystem fs;
  std::vector<Row> rows;
  {
    RecordStore maker(TestOptions(&fs));
    ASSERT_EQ(maker.CreateTable(kFilePath, FileTagTableFields()), Status::kOk);
    ASSERT_EQ(maker.OpenTable(kFilePath), Status::kOk);
    RecordStore::Batch batch(maker);
    for (int i = 0; i < 3000; ++i) {
      std::string key(31, 'k');
      key += std::to_string(i % 10);
      key += std::to_string(i);
      std::string path = "C:\\f";
      path += std::to_string(i);
      rows.push_back(FileTagRow(key, path, "旧+"));
      ASSERT_TRUE(maker.Add(rows.back()));
    }
    ASSERT_EQ(batch.Commit(), Status::kOk);
  }
  StoreOptions limited = TestOptions(&fs);
  limited.memory_limit_bytes = 3000 * 8 * 2;  // the places of the records, and no room for an index
  RecordStore store(limited);
  ASSERT_EQ(store.OpenTable(kFilePath), Status::kOk);
  const TagTarget targets[] = {{std::get<std::string>(rows[5][0]), "C:\\f5"}, {kA, "C:\\a"}};
  EXPECT_EQ(AssignTags(store, targets, "新+"), Status::kOutOfMemory);
  EXPECT_EQ(FindTagsByKey(store, kA), std::nullopt);
  EXPECT_EQ(store.last_status(), Status::kOutOfMemory);

  RecordStore reader(TestOptions(&fs));
  store.CloseAll();
  ASSERT_EQ(reader.OpenTable(kFilePath, true), Status::kOk);
  EXPECT_EQ(ReadAll(reader), rows);
}

}  // namespace
}  // namespace vellumark::store
