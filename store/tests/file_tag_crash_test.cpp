// Power cuts and refused writes in the middle of one assignment of tags to several files. Whatever
// the cut leaves of unsynced writes, the table must reopen with every target tagged or none, and a
// call that reports failure must leave the table as it was, in memory and in the file.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "store/file_tag_records.h"
#include "store/schemas.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"

namespace vellumark::store {
namespace {

using testing::FileTagRow;
using testing::MemoryFileSystem;
using testing::ReadAll;
using testing::Row;

constexpr char kPath[] = "data/filetag.edb";

#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kSeedsPerCut = 4;  // the sanitizer build runs the same test several times slower
#else
constexpr std::uint64_t kSeedsPerCut = 16;
#endif

StoreOptions Options(FileSystem* fs, std::uint64_t compact_min_bytes) {
  StoreOptions options;
  options.file_system = fs;
  options.kdf_iterations = 1;
  options.compact_min_bytes = compact_min_bytes;
  return options;
}

// Small, so the scenario that replaces long texts ends its commit in a compaction of the file.
constexpr std::uint64_t kCompactEarly = 4096;
// Never, so the last call of an assignment is the flush that ends its commit.
constexpr std::uint64_t kCompactNever = std::uint64_t{1} << 40;

std::string Key(char c) { return std::string(32, c); }

struct Scenario {
  const char* name;
  std::vector<Row> before;
  std::vector<TagTarget> targets;
  std::string tags;
  std::vector<Row> after;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

std::vector<Scenario> Scenarios() {
  // Long enough that five of them outgrow the batch's buffer and reach the file before the commit.
  const std::string big_old(300 * 1024, 'o');
  const std::string big_new = std::string(400 * 1024, 'n') + "+";
  return {
      {"FewFilesWithAnEqualKey",
       {FileTagRow(Key('a'), "C:\\a", "旧+"), FileTagRow(Key('b'), "C:\\b", "旧+")},
       {{Key('b'), "C:\\x"}, {Key('c'), "C:\\c"}, {Key('a'), "C:\\y"}, {Key('c'), "C:\\z"}},
       "工作+报告+",
       {FileTagRow(Key('a'), "C:\\a", "工作+报告+"), FileTagRow(Key('b'), "C:\\b", "工作+报告+"),
        FileTagRow(Key('c'), "C:\\c", "工作+报告+")}},
      {"LongTextsStreamedBeforeTheCommit",
       {FileTagRow(Key('a'), "C:\\a", "旧+")},
       {{Key('a'), "C:\\a"},
        {Key('c'), "C:\\c"},
        {Key('d'), "C:\\d"},
        {Key('e'), "C:\\e"},
        {Key('f'), "C:\\f"}},
       big_new,
       {FileTagRow(Key('a'), "C:\\a", big_new), FileTagRow(Key('c'), "C:\\c", big_new),
        FileTagRow(Key('d'), "C:\\d", big_new), FileTagRow(Key('e'), "C:\\e", big_new),
        FileTagRow(Key('f'), "C:\\f", big_new)}},
      {"LongTextsReplacedAndCompacted",
       {FileTagRow(Key('a'), "C:\\a", big_old), FileTagRow(Key('b'), "C:\\b", big_old),
        FileTagRow(Key('c'), "C:\\c", big_old)},
       {{Key('c'), "C:\\c"}, {Key('d'), "C:\\d"}, {Key('a'), "C:\\a"}},
       "照片+",
       {FileTagRow(Key('a'), "C:\\a", "照片+"), FileTagRow(Key('b'), "C:\\b", big_old),
        FileTagRow(Key('c'), "C:\\c", "照片+"), FileTagRow(Key('d'), "C:\\d", "照片+")}},
  };
}

// The table as it stands before the assignment, durable.
void WriteBefore(MemoryFileSystem& fs, const Scenario& s) {
  RecordStore store(Options(&fs, kCompactNever));
  ASSERT_EQ(store.CreateTable(kPath, FileTagTableFields()), Status::kOk);
  ASSERT_EQ(store.OpenTable(kPath), Status::kOk);
  RecordStore::Batch batch(store);
  for (const Row& row : s.before) ASSERT_TRUE(store.Add(row));
  ASSERT_EQ(batch.Commit(), Status::kOk);
}

std::vector<Row> FileRows(MemoryFileSystem& fs) {
  RecordStore reader(Options(&fs, kCompactNever));
  EXPECT_EQ(reader.OpenTable(kPath, true), Status::kOk);
  return ReadAll(reader);
}

// The mutating calls one undisturbed assignment makes.
std::int64_t CallsOfAssignment(const Scenario& s, std::uint64_t compact_min_bytes) {
  MemoryFileSystem fs;
  WriteBefore(fs, s);
  RecordStore store(Options(&fs, compact_min_bytes));
  EXPECT_EQ(store.OpenTable(kPath), Status::kOk);
  const std::int64_t start = fs.mutating_calls();
  EXPECT_EQ(AssignTags(store, s.targets, s.tags), Status::kOk);
  EXPECT_EQ(ReadAll(store), s.after);
  return fs.mutating_calls() - start;
}

class FileTagCrashTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(FileTagCrashTest, EveryCutLeavesAllTargetsTaggedOrNone) {
  const Scenario& s = GetParam();
  const std::int64_t calls = CallsOfAssignment(s, kCompactEarly);
  ASSERT_GT(calls, 0);
  for (std::int64_t cut = 0; cut < calls; ++cut) {
    for (std::uint64_t seed = 1; seed <= kSeedsPerCut; ++seed) {
      SCOPED_TRACE(::testing::Message() << "cut after " << cut << " of " << calls << " calls, seed " << seed);
      MemoryFileSystem fs;
      WriteBefore(fs, s);
      {
        RecordStore store(Options(&fs, kCompactEarly));
        ASSERT_EQ(store.OpenTable(kPath), Status::kOk);
        fs.CrashAfter(cut, seed);
        AssignTags(store, s.targets, s.tags);
      }
      ASSERT_TRUE(fs.crashed());
      fs.Restart();

      RecordStore store(Options(&fs, kCompactEarly));
      ASSERT_EQ(store.OpenTable(kPath), Status::kOk);
      const std::vector<Row> rows = ReadAll(store);
      ASSERT_TRUE(rows == s.before || rows == s.after) << "reopened to " << rows.size() << " records";
      // The table takes the assignment again as usual.
      ASSERT_EQ(AssignTags(store, s.targets, s.tags), Status::kOk);
      ASSERT_EQ(FileRows(fs), s.after);
    }
  }
}

enum class Refusal { kOneCall, kEveryCallFromThen };

TEST_P(FileTagCrashTest, RefusedWriteLeavesNothingOfTheCall) {
  const Scenario& s = GetParam();
  const std::int64_t calls = CallsOfAssignment(s, kCompactNever);
  for (Refusal refusal : {Refusal::kOneCall, Refusal::kEveryCallFromThen}) {
    for (std::int64_t call = 0; call < calls; ++call) {
      SCOPED_TRACE(::testing::Message() << "call " << call << " of " << calls << " refused"
                                        << (refusal == Refusal::kOneCall ? "" : ", and all after it"));
      MemoryFileSystem fs;
      WriteBefore(fs, s);
      RecordStore store(Options(&fs, kCompactNever));
      ASSERT_EQ(store.OpenTable(kPath), Status::kOk);
      fs.FailCalls(call, refusal == Refusal::kOneCall ? 1 : calls);
      const Status status = AssignTags(store, s.targets, s.tags);
      const std::vector<Row> rows = ReadAll(store);
      ASSERT_EQ(rows, FileRows(fs));  // memory never shows what the file lacks
      if (status == Status::kOk) {
        ASSERT_EQ(rows, s.after);
      } else if (call + 1 == calls) {
        // The flush after the commit record was refused: the record is in the file already, so the
        // change may stand, but never in part.
        ASSERT_TRUE(rows == s.before || rows == s.after);
      } else {
        ASSERT_EQ(rows, s.before) << "failed with " << StatusName(status);
      }
      fs.FailCalls(0, 0);
      ASSERT_EQ(AssignTags(store, s.targets, s.tags), Status::kOk);
      ASSERT_EQ(FileRows(fs), s.after);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FileTagCrashTest, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vellumark::store
