// Copying and moving result files on files in memory: what lands where, where a move stops, which
// records follow their files, and that a power cut never leaves more than one moved file whose
// record names its old place.

#include "search/copy_move.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "search/tests/fake_file_operations.h"
#include "search/tests/file_tag_table.h"
#include "store/record_store.h"
#include "store/schemas.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"

namespace vellumark::search {
namespace {

using store::RecordStore;
using store::Status;
using store::testing::MemoryFileSystem;
using store::testing::ReadAll;
using store::testing::Row;
using store::testing::TestOptions;
using testing::FakeFileOperations;
using Paths = std::vector<std::string>;

using testing::OpenWith;
using testing::Rows;

std::string At(const FakeFileOperations& files, const std::string& path) {
  const std::string* content = files.Content(path);
  return content ? *content : "<nothing>";
}

TEST(CopyIntoTest, ReplacesGoesOnPastFailuresAndNamesThem) {
  FakeFileOperations files;
  files.AddFile("C:\\a\\one.txt", "1");
  files.AddFile("C:\\a\\two.txt", "2");
  files.AddFile("C:\\a\\three.txt", "3");
  files.AddFolder("C:\\a\\folder");
  files.AddFolder("D:\\b");
  files.AddFile("D:\\b\\two.txt", "old");
  files.Refuse("D:\\b\\three.txt");
  const Paths failed = CopyInto(
      files,
      Paths{"C:\\a\\one.txt", "C:\\a\\gone.txt", "C:\\a\\two.txt", "C:\\a\\folder", "C:\\a\\three.txt"},
      "D:\\b");
  EXPECT_EQ(failed, (Paths{"C:\\a\\gone.txt", "C:\\a\\folder", "C:\\a\\three.txt"}));
  EXPECT_EQ(At(files, "D:\\b\\one.txt"), "1");
  EXPECT_EQ(At(files, "D:\\b\\two.txt"), "2") << "replaced without a question";
  EXPECT_EQ(At(files, "C:\\a\\one.txt"), "1") << "the source stays";
  EXPECT_EQ(files.Content("D:\\b\\folder"), nullptr) << "folders are not copied";
}

TEST(CopyIntoTest, DriveRootTargetKeepsBothBackslashes) {
  FakeFileOperations files;
  files.AddFile("C:\\a\\x.txt", "x");
  EXPECT_TRUE(CopyInto(files, Paths{"C:\\a\\x.txt"}, "D:\\").empty());
  EXPECT_EQ(At(files, "D:\\\\x.txt"), "x");
}

TEST(CopyReportTest, SaysDoneOrCountsAndNamesTheFailuresShortened) {
  EXPECT_EQ(CopyReport({}), "复制完毕！");
  EXPECT_EQ(CopyReport(Paths{"C:\\a.txt", "C:\\b.txt"}),
            "复制完毕，但有 2 个文件未能复制：\r\nC:\\a.txt\r\nC:\\b.txt");
  Paths many;
  for (int i = 0; i < 13; ++i) many.push_back("C:\\f" + std::to_string(i));
  EXPECT_EQ(CopyReport(many, 3),
            "复制完毕，但有 13 个文件未能复制：\r\nC:\\f0\r\nC:\\f1\r\nC:\\f2\r\n……另有 10 个未列出。");
}

class MoveIntoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"x.txt", "y.txt", "z.txt"}) files_.AddFile(std::string("C:\\a\\") + name, name);
    files_.AddFolder("D:\\b");
  }
  MemoryFileSystem fs_;
  FakeFileOperations files_;
};

struct MoveCase {
  const char* name;
  Paths clashing;  // already in the target folder
  Paths sources;
  const char* folder;
  Paths moved;
  MoveStop stop;
  std::vector<Row> rows;  // the table afterwards; before, it holds kRowsBefore
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

// Two records share y's path; z's path no record carries.
const std::vector<Row> kRowsBefore = {
    {"hx", "C:\\a\\x.txt", "x+"}, {"hy", "C:\\a\\y.txt", "y+"}, {"hy2", "C:\\a\\y.txt", "y2+"}};

class MoveCasesTest : public MoveIntoTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveCasesTest, MovesUntilTheFirstFailureAndRecordsFollow) {
  const MoveCase& c = GetParam();
  for (const std::string& clash : c.clashing) files_.AddFile(clash, "there before");
  auto store = OpenWith(fs_, kRowsBefore);
  std::vector<std::string> before;
  for (const std::string& source : c.sources) before.push_back(At(files_, source));
  const MoveOutcome outcome = MoveInto(files_, *store, c.sources, c.folder);
  EXPECT_EQ(outcome.moved, c.moved);
  EXPECT_EQ(outcome.stop, c.stop);
  const Paths moved_sources(c.sources.begin(), c.sources.begin() + static_cast<long>(c.moved.size()));
  for (std::size_t i = 0; i < c.sources.size(); ++i) {
    if (i < c.moved.size()) {
      EXPECT_EQ(files_.Content(c.sources[i]), nullptr) << c.sources[i];
      EXPECT_EQ(At(files_, c.moved[i]), before[i]) << c.moved[i];
    } else if (std::find(moved_sources.begin(), moved_sources.end(), c.sources[i]) == moved_sources.end()) {
      EXPECT_EQ(At(files_, c.sources[i]), before[i]) << "untouched: " << c.sources[i];
    }
  }
  EXPECT_EQ(Rows(*store), c.rows);
  store.reset();
  EXPECT_EQ(Rows(*OpenWith(fs_, {})), c.rows) << "after reopening";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveCasesTest,
    ::testing::Values(
        MoveCase{
            "All",
            {},
            {"C:\\a\\x.txt", "C:\\a\\y.txt", "C:\\a\\z.txt"},
            "D:\\b",
            {"D:\\b\\x.txt", "D:\\b\\y.txt", "D:\\b\\z.txt"},
            MoveStop::kNone,
            {{"hx", "D:\\b\\x.txt", "x+"}, {"hy", "D:\\b\\y.txt", "y+"}, {"hy2", "C:\\a\\y.txt", "y2+"}}},
        MoveCase{
            "SecondClashes",
            {"D:\\b\\y.txt"},
            {"C:\\a\\x.txt", "C:\\a\\y.txt", "C:\\a\\z.txt"},
            "D:\\b",
            {"D:\\b\\x.txt"},
            MoveStop::kMoveFailed,
            {{"hx", "D:\\b\\x.txt", "x+"}, {"hy", "C:\\a\\y.txt", "y+"}, {"hy2", "C:\\a\\y.txt", "y2+"}}},
        MoveCase{
            "SameNameTwice",
            {},
            {"C:\\a\\x.txt", "C:\\a\\x.txt"},
            "D:\\b",
            {"D:\\b\\x.txt"},
            MoveStop::kMoveFailed,
            {{"hx", "D:\\b\\x.txt", "x+"}, {"hy", "C:\\a\\y.txt", "y+"}, {"hy2", "C:\\a\\y.txt", "y2+"}}},
        MoveCase{"MissingSource",
                 {},
                 {"C:\\a\\gone.txt", "C:\\a\\x.txt"},
                 "D:\\b",
                 {},
                 MoveStop::kMoveFailed,
                 kRowsBefore},
        MoveCase{
            "DriveRoot",
            {},
            {"C:\\a\\x.txt"},
            "D:\\",
            {"D:\\\\x.txt"},
            MoveStop::kNone,
            {{"hx", "D:\\\\x.txt", "x+"}, {"hy", "C:\\a\\y.txt", "y+"}, {"hy2", "C:\\a\\y.txt", "y2+"}}}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// Cancel in the progress before the second file: the first stays moved with its record, the others
// are untouched, and the table says so after reopening.
TEST_F(MoveIntoTest, AStopLeavesTheFileInHandAndTheRestWhereTheyAre) {
  auto store = OpenWith(fs_, kRowsBefore);
  std::vector<std::size_t> asked;
  const MoveOutcome outcome = MoveInto(files_, *store, Paths{"C:\\a\\x.txt", "C:\\a\\y.txt", "C:\\a\\z.txt"},
                                       "D:\\b", [&](std::size_t moved) {
                                         asked.push_back(moved);
                                         return moved < 1;
                                       });
  EXPECT_EQ(outcome.moved, Paths{"D:\\b\\x.txt"});
  EXPECT_EQ(outcome.stop, MoveStop::kStopped);
  EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(At(files_, "D:\\b\\x.txt"), "x.txt");
  EXPECT_EQ(At(files_, "C:\\a\\y.txt"), "y.txt");
  EXPECT_EQ(files_.Content("D:\\b\\y.txt"), nullptr);
  EXPECT_EQ(At(files_, "C:\\a\\z.txt"), "z.txt");
  const std::vector<Row> after = {
      {"hx", "D:\\b\\x.txt", "x+"}, {"hy", "C:\\a\\y.txt", "y+"}, {"hy2", "C:\\a\\y.txt", "y2+"}};
  EXPECT_EQ(Rows(*store), after);
  store.reset();
  EXPECT_EQ(Rows(*OpenWith(fs_, {})), after) << "after reopening";
}

TEST_F(MoveIntoTest, FolderTakesItsContentsAlongAndOnlyItsOwnRecordChanges) {
  files_.AddFolder("C:\\a\\sub");
  files_.AddFile("C:\\a\\sub\\in.txt", "in");
  auto store = OpenWith(fs_, {{"k", "C:\\a\\sub", "f+"}, {"h", "C:\\a\\sub\\in.txt", "i+"}});
  const MoveOutcome outcome = MoveInto(files_, *store, Paths{"C:\\a\\sub"}, "D:\\b");
  EXPECT_EQ(outcome.moved, Paths{"D:\\b\\sub"});
  EXPECT_EQ(At(files_, "D:\\b\\sub\\in.txt"), "in");
  EXPECT_EQ(Rows(*store), (std::vector<Row>{{"k", "D:\\b\\sub", "f+"}, {"h", "C:\\a\\sub\\in.txt", "i+"}}));
}

// The write of the record fails: the file goes back where its record says it is, and the action
// ends; when it cannot go back it is reported at its new place.
TEST_F(MoveIntoTest, RecordThatCannotChangeSendsItsFileBack) {
  for (const bool can_go_back : {true, false}) {
    SCOPED_TRACE(can_go_back ? "file goes back" : "file cannot go back");
    MemoryFileSystem fs;
    FakeFileOperations files;
    files.AddFile("C:\\a\\x.txt", "x");
    files.AddFile("C:\\a\\y.txt", "y");
    files.AddFile("C:\\a\\z.txt", "z");
    auto store = OpenWith(fs, kRowsBefore);
    files.before_move = [&](std::string_view from, std::string_view) {
      if (from == "C:\\a\\y.txt") fs.FailCalls(0, 1);  // the write of y's record
      return can_go_back || !from.starts_with("D:");
    };
    const MoveOutcome outcome =
        MoveInto(files, *store, Paths{"C:\\a\\x.txt", "C:\\a\\y.txt", "C:\\a\\z.txt"}, "D:\\b");
    EXPECT_EQ(outcome.stop, MoveStop::kRecordFailed);
    EXPECT_EQ(outcome.rolled_back, can_go_back);
    EXPECT_EQ(outcome.record_status, Status::kIoError);
    EXPECT_EQ(outcome.moved, can_go_back ? Paths{"D:\\b\\x.txt"} : (Paths{"D:\\b\\x.txt", "D:\\b\\y.txt"}));
    EXPECT_EQ(At(files, can_go_back ? "C:\\a\\y.txt" : "D:\\b\\y.txt"), "y");
    EXPECT_EQ(At(files, "C:\\a\\z.txt"), "z") << "nothing after it is tried";
    EXPECT_EQ(Rows(*store), (std::vector<Row>{{"hx", "D:\\b\\x.txt", "x+"},
                                              {"hy", "C:\\a\\y.txt", "y+"},
                                              {"hy2", "C:\\a\\y.txt", "y2+"}}));
  }
}

// The look-up of the moved file's record runs out of memory: the table's share cannot hold the index
// the find builds. That has not shown that no record names the old path, so the file goes back and
// the action ends as after a failed write, rather than reporting a move its record does not follow.
TEST(MoveLookupTest, LookUpThatRunsOutOfMemorySendsTheFileBack) {
  MemoryFileSystem fs;
  // 3,000 records fit a 40,000-byte share, but not with the index a find by path builds over them.
  std::vector<Row> rows = kRowsBefore;
  for (int i = 0; i < 3000; ++i) {
    std::string path = "C:\\other\\f";
    path.append(std::to_string(i));
    rows.push_back({std::string("h"), path, std::string("t+")});
  }
  OpenWith(fs, rows);
  store::StoreOptions options = TestOptions(&fs);
  options.memory_limit_bytes = 40000;
  auto store = std::make_unique<RecordStore>(options);
  ASSERT_EQ(store->OpenTable(testing::kFileTagTable), Status::kOk);
  FakeFileOperations files;
  files.AddFile("C:\\a\\x.txt", "x");
  files.AddFile("C:\\a\\y.txt", "y");

  const MoveOutcome outcome = MoveInto(files, *store, Paths{"C:\\a\\x.txt", "C:\\a\\y.txt"}, "D:\\b");

  EXPECT_EQ(outcome.stop, MoveStop::kRecordFailed);
  EXPECT_EQ(outcome.record_status, Status::kOutOfMemory);
  EXPECT_TRUE(outcome.rolled_back);
  EXPECT_EQ(outcome.moved, Paths{});
  EXPECT_EQ(At(files, "C:\\a\\x.txt"), "x");
  EXPECT_EQ(files.Content("D:\\b\\x.txt"), nullptr);
  EXPECT_EQ(At(files, "C:\\a\\y.txt"), "y") << "nothing after it is tried";
  store.reset();
  const std::vector<Row> after = Rows(*OpenWith(fs, {}));
  ASSERT_EQ(after.size(), rows.size());
  EXPECT_EQ(std::vector<Row>(after.begin(), after.begin() + 3), kRowsBefore) << "every record as it was";
}

// A power cut at any point of the store's work: once the machine is back, at most one moved file
// has a record that still names its old place (the one moved last before the cut).
TEST_F(MoveIntoTest, PowerCutLeavesAtMostOneMovedFileBehindItsRecord) {
  Paths sources;
  std::vector<Row> rows;
  for (int i = 0; i < 6; ++i) {
    // Appended rather than added: mingw's GCC 12 warns falsely about operator+ on strings.
    std::string path = "C:\\m\\f";
    path.append(std::to_string(i));
    std::string hash = "h";
    hash.append(std::to_string(i));
    sources.push_back(path);
    rows.push_back({hash, path, std::string("t+")});
  }
  std::int64_t calls = 0;
  {
    MemoryFileSystem fs;
    FakeFileOperations files;
    for (const std::string& source : sources) files.AddFile(source, "c");
    auto store = OpenWith(fs, rows);
    const std::int64_t before = fs.mutating_calls();
    ASSERT_EQ(MoveInto(files, *store, sources, "D:\\n").moved.size(), sources.size());
    calls = fs.mutating_calls() - before;
  }
  for (std::int64_t cut = 0; cut <= calls; ++cut) {
    SCOPED_TRACE("power cut after " + std::to_string(cut) + " of " + std::to_string(calls) + " calls");
    MemoryFileSystem fs;
    FakeFileOperations files;
    for (const std::string& source : sources) files.AddFile(source, "c");
    auto store = OpenWith(fs, rows);
    fs.CrashAfter(cut, static_cast<std::uint64_t>(cut));
    // A stopped machine moves nothing more either.
    files.before_move = [&](std::string_view, std::string_view) { return !fs.crashed(); };
    MoveInto(files, *store, sources, "D:\\n");
    store.reset();
    fs.Restart();
    auto reopened = OpenWith(fs, {});
    int behind = 0;
    for (const Row& row : Rows(*reopened)) {
      const std::string& path = std::get<std::string>(row[1]);
      if (files.Content(path) == nullptr) ++behind;
    }
    EXPECT_LE(behind, 1);
  }
}

TEST(MoveWithoutTableTest, FilesStillMove) {
  FakeFileOperations files;
  files.AddFile("C:\\a\\x.txt", "x");
  RecordStore store;
  const MoveOutcome outcome = MoveInto(files, store, Paths{"C:\\a\\x.txt"}, "D:\\b");
  EXPECT_EQ(outcome.moved, Paths{"D:\\b\\x.txt"});
  EXPECT_EQ(outcome.stop, MoveStop::kNone);
}

}  // namespace
}  // namespace vellumark::search
