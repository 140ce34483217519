// Memory running out at every allocation an operation makes, once or for good: the operation
// reports kOutOfMemory (or succeeds), nothing is thrown at the caller, the file holds the state
// before or after the operation, and once memory is back the store shows exactly the file and
// takes changes again.

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/record_store.h"
#include "store/schemas.h"
#include "store/tests/failing_allocator.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"

namespace vellumark::store {
namespace {

using testing::FileTagRow;
using testing::MemoryFileSystem;
using testing::ReadAll;
using testing::Row;
using testing::TestOptions;
using vellumark::testing::AllocationFailure;
using vellumark::testing::RefusedAllocations;

constexpr char kPath[] = "filetag.edb";
constexpr char kPassword[] = "pw";

Row Numbered(int i) {
  return FileTagRow("k" + std::to_string(i), "C:\\files\\" + std::to_string(i), "t" + std::to_string(i % 3) + "+");
}

// Built before any allocation fails: the actions themselves must not allocate.
const Row kThird = Numbered(3);
const Row kNinth = Numbered(9);
const Row kFiftieth = Numbered(50);

struct Case {
  const char* name;
  bool opened = true;                      // the store under test has the table open before the action
  const char* password = "";               // the table's password before the action
  const char* password_after = "";         // and after it
  std::uint64_t compact_min_bytes = 1 << 20;
  std::function<void(RecordStore&)> prepare = {};  // runs with memory to spare
  std::function<bool(RecordStore&)> action = {};      // runs while allocations fail
};

bool CommitBatchOf(RecordStore& store) {
  RecordStore::Batch batch(store);
  bool ok = store.Add(kFiftieth);
  ok = store.GoFirst() && store.Write({{kTagsField, std::string("batch+")}}) && ok;
  ok = store.DeleteCurrent() && ok;
  return batch.Commit() == Status::kOk && ok;
}

const Case kCases[] = {
    {.name = "Open", .opened = false, .action = [](RecordStore& s) { return s.OpenTable(kPath) == Status::kOk; }},
    {.name = "OpenEncrypted",
     .opened = false,
     .password = kPassword,
     .password_after = kPassword,
     .action = [](RecordStore& s) { return s.OpenTable(kPath, false, kPassword) == Status::kOk; }},
    {.name = "FindEqual", .action = [](RecordStore& s) { return s.GoFirst() && s.FindEqual(kPathField, kThird[1]); }},
    {.name = "Find",
     .action =
         [](RecordStore& s) {
           return s.GoFirst() && s.Find([](const RecordView& r) { return r.Text(kHashField) == "k4"; });
         }},
    // The scan's one allocation is the reading window its table keeps; without it the scan stops.
    {.name = "ScanTexts",
     .action =
         [](RecordStore& s) {
           const int positions[] = {3, 2};
           int records = 0;
           const auto count = [&records](std::span<const std::string_view> run) {
             records += static_cast<int>(run.size() / 2);
           };
           return s.GoFirst() && s.ScanTexts(positions, count) == 6 && records == 6;
         }},
    {.name = "Add", .action = [](RecordStore& s) { return s.Add(kNinth); }},
    {.name = "AddIndexed",
     .prepare = [](RecordStore& s) { s.GoFirst(), s.FindEqual(kHashField, std::string("k1")); },
     .action = [](RecordStore& s) { return s.Add(kNinth); }},
    {.name = "Write",
     .prepare = [](RecordStore& s) { s.GoFirst(), s.FindEqual(kHashField, std::string("k2")); },
     .action = [](RecordStore& s) { return s.Write({{kTagsField, std::string("new+")}}); }},
    {.name = "Delete",
     .prepare = [](RecordStore& s) { s.GoFirst(), s.Skip(); },
     .action = [](RecordStore& s) { return s.DeleteCurrent(); }},
    {.name = "Purge",
     .prepare = [](RecordStore& s) { s.GoFirst(), s.Skip(), s.DeleteCurrent(); },
     .action = [](RecordStore& s) { return s.Purge(); }},
    {.name = "Clear", .action = [](RecordStore& s) { return s.Clear(); }},
    {.name = "BatchCommit", .action = CommitBatchOf},
    {.name = "SetPassword",
     .password_after = kPassword,
     .action = [](RecordStore& s) { return s.SetPassword(kPassword) == Status::kOk; }},
    {.name = "RemovePassword",
     .password = kPassword,
     .action = [](RecordStore& s) { return s.SetPassword("") == Status::kOk; }},
    {.name = "Compaction",
     .compact_min_bytes = 256,
     .prepare =
         [](RecordStore& s) {
           // Dead bytes pile up to just below the point where the next change compacts the file.
           s.GoFirst();
           for (int i = 0; i < 4; ++i) s.Write({{kTagsField, std::string(40, 'a' + i)}});
         },
     .action = [](RecordStore& s) { return s.Write({{kTagsField, std::string("z+")}}); }},
};

class AllocationFailureTest : public ::testing::TestWithParam<std::tuple<Case, bool>> {
 protected:
  const Case& TheCase() const { return std::get<0>(GetParam()); }
  bool Persist() const { return std::get<1>(GetParam()); }

  StoreOptions Options() {
    StoreOptions options = TestOptions(&fs_);
    options.compact_min_bytes = TheCase().compact_min_bytes;
    return options;
  }

  // A table of a few records, with the case's password, and the store under test on it.
  std::unique_ptr<RecordStore> Prepare() {
    fs_ = MemoryFileSystem();
    {
      RecordStore maker(TestOptions(&fs_));
      EXPECT_EQ(maker.CreateTable(kPath, FileTagTableFields()), Status::kOk);
      EXPECT_EQ(maker.OpenTable(kPath), Status::kOk);
      for (int i = 0; i < 6; ++i) EXPECT_TRUE(maker.Add(Numbered(i)));
      if (*TheCase().password != '\0') {
        EXPECT_EQ(maker.SetPassword(TheCase().password), Status::kOk);
      }
    }
    auto store = std::make_unique<RecordStore>(Options());
    if (TheCase().opened) {
      EXPECT_EQ(store->OpenTable(kPath, false, TheCase().password), Status::kOk);
      if (TheCase().prepare) TheCase().prepare(*store);
    }
    return store;
  }

  // The rows a fresh reader finds in the file, and the password that opened it.
  std::vector<Row> FileRows(std::string* password) {
    for (const char* candidate : {TheCase().password, TheCase().password_after}) {
      RecordStore reader(TestOptions(&fs_));
      if (reader.OpenTable(kPath, true, candidate) == Status::kOk) {
        *password = candidate;
        return ReadAll(reader);
      }
    }
    ADD_FAILURE() << "the file opens with neither password";
    return {};
  }

  MemoryFileSystem fs_;
};

TEST_P(AllocationFailureTest, FailsCleanlyAtEveryAllocation) {
  // The outcome without failures, to compare each failed run with.
  std::vector<Row> before, after;
  std::string password;
  {
    auto store = Prepare();
    before = FileRows(&password);
    ASSERT_TRUE(TheCase().action(*store));
    after = FileRows(&password);
  }
  for (std::int64_t skip = 0;; ++skip) {
    ASSERT_LT(skip, 100000) << "the action never got through";
    auto store = Prepare();
    bool ok;
    std::int64_t refused;
    {
      AllocationFailure failure(skip, Persist());
      ok = TheCase().action(*store);
      refused = RefusedAllocations();
    }
    if (refused == 0) {
      EXPECT_TRUE(ok);
      break;
    }
    SCOPED_TRACE("allocation " + std::to_string(skip));
    if (!ok) {
      EXPECT_EQ(store->last_status(), Status::kOutOfMemory);
    }
    std::vector<Row> file = FileRows(&password);
    EXPECT_TRUE(file == before || file == after);
    if (ok) {
      EXPECT_EQ(file, after);
    }

    // Memory is back: the store shows the file and takes a durable change.
    if (!TheCase().opened && !ok) {
      ASSERT_EQ(store->OpenTable(kPath, false, TheCase().password), Status::kOk);
    }
    ASSERT_TRUE(store->Select("filetag"));
    EXPECT_EQ(ReadAll(*store), file);
    ASSERT_TRUE(store->Add(Numbered(77))) << StatusName(store->last_status());
    file.push_back(Numbered(77));
    EXPECT_EQ(FileRows(&password), file);
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, AllocationFailureTest, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<Case, bool>>& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_Exhausted" : "_Once");
    });

}  // namespace
}  // namespace vellumark::store
