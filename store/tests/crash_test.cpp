// Power cuts at random points of random sessions. Whatever the cut leaves of unsynced writes
// (dropped, kept or torn), a table must reopen with exactly the last committed state, or with the
// state of the change in flight, and must keep working afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "store/record_store.h"
#include "store/schemas.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"
#include "store/tests/table_model.h"

namespace vellumark::store {
namespace {

using testing::MemoryFileSystem;
using testing::ReadAll;
using testing::Row;
using testing::TableModel;

constexpr char kPath[] = "data/filetag.edb";
const char* const kPasswords[] = {"", "alpha", "密码"};

int TrialCount() {
  if (const char* env = std::getenv("VM_STORE_CRASH_TRIALS")) return std::atoi(env);
#if defined(__SANITIZE_ADDRESS__)
  return 1000;  // the sanitizer build runs the same test several times slower
#else
  return 5000;
#endif
}

StoreOptions CrashOptions(FileSystem* fs) {
  StoreOptions options;
  options.file_system = fs;
  options.kdf_iterations = 1;        // key derivation is not under test here
  options.compact_min_bytes = 2048;  // small, so sessions compact now and then
  return options;
}

// What the table should hold: after the last change that reported success, and after the change
// in flight when the power went.
struct Expectation {
  TableModel committed;
  TableModel attempt;
  std::string committed_password;
  std::string attempt_password;
};

class Session {
 public:
  Session(std::uint32_t seed, RecordStore& store, Expectation& expect)
      : rng_(seed), store_(store), expect_(expect) {}

  // Runs the scripted changes; stops at the first one that fails.
  void Run() {
    for (int step = 0; step < 40; ++step) {
      expect_.attempt = expect_.committed;
      expect_.attempt_password = expect_.committed_password;
      int action = static_cast<int>(rng_() % 100);
      bool ok;
      if (action < 12) {
        RecordStore::Batch batch(store_);
        ok = true;
        int count = 2 + static_cast<int>(rng_() % 6);
        for (int i = 0; i < count && ok; ++i) ok = Change(static_cast<int>(rng_() % 90));
        Status s = batch.Commit();
        ok = ok && s == Status::kOk;
      } else if (action < 16) {
        const char* password = kPasswords[rng_() % 3];
        expect_.attempt_password = password;
        ok = store_.SetPassword(password) == Status::kOk;
      } else {
        ok = Change(action - 16);
      }
      if (!ok) return;
      expect_.committed = expect_.attempt;
      expect_.committed_password = expect_.attempt_password;
    }
  }

 private:
  // One change of the store and of the attempt model; `pick` in [0, 84) chooses which.
  bool Change(int pick) {
    TableModel& m = expect_.attempt;
    if (pick < 40 || m.rows.empty()) {
      Row row = {RandomText(32), RandomText(rng_() % 8 == 0 ? 600 : 40), RandomText(20)};
      m.Add(row);
      return store_.Add(row);
    }
    std::size_t at = rng_() % m.rows.size();
    store_.GoFirst();
    for (std::size_t i = 0; i < at; ++i) store_.Skip();
    m.current = at;
    if (pick < 65) {
      int field = static_cast<int>(rng_() % 3);
      Value value = RandomText(field == 1 ? 300 : 20);
      m.Write(field, value);
      return store_.Write({{FileTagTableFields()[field].name, value}});
    }
    if (pick < 78) {
      m.DeleteCurrent();
      return store_.DeleteCurrent();
    }
    if (pick < 82) {
      m.Purge();
      return store_.Purge();
    }
    m.Clear();
    return store_.Clear();
  }

  std::string RandomText(std::size_t max) {
    std::string text(rng_() % (max + 1), ' ');
    for (char& c : text) c = static_cast<char>('a' + rng_() % 26);
    return text;
  }

  std::mt19937 rng_;
  RecordStore& store_;
  Expectation& expect_;
};

// Runs a session on a fresh file system, cut after `cut` mutating calls (-1: never).
std::int64_t RunSession(MemoryFileSystem& fs, std::uint32_t seed, std::int64_t cut, Expectation& expect) {
  {
    RecordStore setup(CrashOptions(&fs));
    EXPECT_EQ(setup.CreateTable(kPath, FileTagTableFields()), Status::kOk);
  }
  std::int64_t before = fs.mutating_calls();
  if (cut >= 0) fs.CrashAfter(cut, seed);
  {
    RecordStore store(CrashOptions(&fs));
    EXPECT_EQ(store.OpenTable(kPath), Status::kOk);
    Session(seed, store, expect).Run();
  }
  return fs.mutating_calls() - before;
}

void CheckRecovery(MemoryFileSystem& fs, const Expectation& expect, std::uint32_t seed, std::int64_t cut) {
  SCOPED_TRACE("seed " + std::to_string(seed) + " cut after " + std::to_string(cut) + " calls");
  RecordStore store(CrashOptions(&fs));
  // The file opens under exactly one of the two passwords in play.
  std::string password = expect.committed_password;
  Status s = store.OpenTable(kPath, false, password);
  if (s == Status::kWrongPassword && expect.attempt_password != password) {
    password = expect.attempt_password;
    s = store.OpenTable(kPath, false, password);
  }
  ASSERT_EQ(s, Status::kOk) << StatusName(s);
  // Rows alone cannot tell a mark apart, so a candidate must also agree once both are purged.
  std::vector<Row> rows = ReadAll(store);
  ASSERT_TRUE(store.Purge());
  std::vector<Row> purged = ReadAll(store);
  const TableModel* match = nullptr;
  TableModel model;
  for (const auto& [candidate, candidate_password] :
       {std::pair{&expect.committed, &expect.committed_password},
        std::pair{&expect.attempt, &expect.attempt_password}}) {
    TableModel purged_model = *candidate;
    purged_model.Purge();
    if (match == nullptr && password == *candidate_password && rows == candidate->rows &&
        purged == purged_model.rows) {
      match = candidate;
      model = purged_model;
    }
  }
  ASSERT_NE(match, nullptr) << "reopened table holds " << rows.size() << " rows, committed "
                            << expect.committed.rows.size() << ", in flight " << expect.attempt.rows.size();
  // The recovered file takes new changes, over whatever the cut left past its end.
  Row extra = {std::string("after"), std::string("the"), std::string("crash")};
  ASSERT_TRUE(store.Add(extra));
  model.Add(extra);
  store.CloseAll();
  ASSERT_EQ(store.OpenTable(kPath, true, password), Status::kOk);
  ASSERT_EQ(ReadAll(store), model.rows);
}

TEST(CrashTest, EveryCutLeavesACommittedState) {
  const int trials = TrialCount();
  for (int trial = 0; trial < trials; ++trial) {
    auto seed = static_cast<std::uint32_t>(trial + 1);
    Expectation full;
    MemoryFileSystem dry;
    std::int64_t calls = RunSession(dry, seed, -1, full);
    ASSERT_GT(calls, 0);

    std::mt19937 pick(seed * 7919u);
    std::int64_t cut = static_cast<std::int64_t>(pick() % static_cast<std::uint64_t>(calls));
    MemoryFileSystem fs;
    Expectation expect;
    RunSession(fs, seed, cut, expect);
    ASSERT_TRUE(fs.crashed());
    fs.Restart();
    CheckRecovery(fs, expect, seed, cut);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace vellumark::store
