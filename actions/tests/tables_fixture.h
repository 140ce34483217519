#pragma once
// Both tables of the program on the in-memory file system, with handles for the actions, a way to
// read what a fresh store finds in the files, and a fault at every write of an action in turn.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actions/program_files.h"
#include "actions/store_table.h"
#include "store/record_store.h"
#include "store/schemas.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"

namespace vellumark::actions::testing {

using store::testing::Row;

struct TableRows {
  std::vector<Row> tags = {};
  std::vector<Row> files = {};
  bool operator==(const TableRows&) const = default;
};

inline Row TagRow(int parent, int own, const std::string& text) { return {parent, own, text}; }

class TablesFixture {
 public:
  TablesFixture() : paths_(ProgramFilesIn("P")) {}

  // Creates both tables holding `rows`, committed, and opens them as the program does.
  void Create(const TableRows& rows) {
    store::RecordStore maker(store::testing::TestOptions(&fs_));
    for (const auto& [path, fields, content] :
         {std::tuple{paths_.tag_table, store::TagTableFields(), &rows.tags},
          std::tuple{paths_.file_table, store::FileTagTableFields(), &rows.files}}) {
      EXPECT_EQ(maker.CreateTable(path, fields), store::Status::kOk);
      EXPECT_EQ(maker.OpenTable(path), store::Status::kOk);
      store::RecordStore::Batch batch(maker);
      for (const Row& row : *content) EXPECT_TRUE(maker.Add(row));
      EXPECT_EQ(batch.Commit(), store::Status::kOk);
    }
    maker.CloseAll();
    Open();
  }

  void Open() {
    handles_.reset();
    store_ = std::make_unique<store::RecordStore>(store::testing::TestOptions(&fs_));
    EXPECT_EQ(store_->OpenTable(paths_.tag_table), store::Status::kOk);
    EXPECT_EQ(store_->OpenTable(paths_.file_table), store::Status::kOk);
    handles_ = std::make_unique<StoreTables>(*store_);
  }

  // Closes both tables, as the program does when it ends.
  void Close() {
    handles_.reset();
    store_.reset();
  }

  // What a fresh store reads from the files: only what was committed. Closes the open store first.
  TableRows Committed() {
    Close();
    store::RecordStore fresh(store::testing::TestOptions(&fs_));
    TableRows rows;
    EXPECT_EQ(fresh.OpenTable(paths_.tag_table), store::Status::kOk);
    rows.tags = store::testing::ReadAll(fresh);
    EXPECT_EQ(fresh.OpenTable(paths_.file_table), store::Status::kOk);
    rows.files = store::testing::ReadAll(fresh);
    return rows;
  }

  // What the summary timer does between two steps of a handler: it leaves the other table current.
  void TimerSelects(std::string_view table) { store_->Select(table); }

  Tables tables() { return handles_->tables(); }
  store::RecordStore& store() { return *store_; }
  store::testing::MemoryFileSystem& fs() { return fs_; }
  const ProgramFiles& paths() const { return paths_; }

 private:
  store::testing::MemoryFileSystem fs_;
  ProgramFiles paths_;
  std::unique_ptr<store::RecordStore> store_;
  std::unique_ptr<StoreTables> handles_;
};

// Runs `action` on tables made from `before` once for every mutating call it makes, failing that
// one call. Whatever the fault hit, the files then hold either `before` (the action reported a
// failure) or `after` (it reported success). Returns how many runs the fault hit.

inline int ExpectAllOrNothing(const TableRows& before, const TableRows& after,
                              const std::function<store::Status(TablesFixture&)>& action) {
  int hits = 0;
  for (std::int64_t fault = 0;; ++fault) {
    TablesFixture fixture;
    fixture.Create(before);
    const std::int64_t start = fixture.fs().mutating_calls();
    fixture.fs().FailCalls(fault, 1);
    const store::Status status = action(fixture);
    const bool hit = fixture.fs().mutating_calls() > start + fault;
    fixture.fs().FailCalls(0, 0);
    const TableRows now = fixture.Committed();
    if (status == store::Status::kOk) {
      EXPECT_EQ(now, after) << "fault at write " << fault << " of the action, reported kOk";
    } else {
      EXPECT_EQ(now, before) << "fault at write " << fault << " of the action, reported "
                             << store::StatusName(status);
    }
    if (!hit) return hits;
    ++hits;
  }
}

}  // namespace vellumark::actions::testing
