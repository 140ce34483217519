#pragma once
// The file-tag table on the in-memory file system, as the result-action tests open and read it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "store/record_store.h"
#include "store/schemas.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"

namespace vellumark::search::testing {

inline constexpr char kFileTagTable[] = "data\\filetag.edb";

// Opens the table, first creating it with `rows` in one batch when `fs` does not hold it yet.
inline std::unique_ptr<store::RecordStore> OpenWith(store::testing::MemoryFileSystem& fs,
                                                    const std::vector<store::testing::Row>& rows) {
  auto store = std::make_unique<store::RecordStore>(store::testing::TestOptions(&fs));
  if (!fs.Exists(kFileTagTable)) {
    EXPECT_EQ(store->CreateTable(kFileTagTable, store::FileTagTableFields()), store::Status::kOk);
    EXPECT_EQ(store->OpenTable(kFileTagTable), store::Status::kOk);
    store::RecordStore::Batch batch(*store);
    for (const store::testing::Row& row : rows) EXPECT_TRUE(store->Add(row));
    EXPECT_EQ(batch.Commit(), store::Status::kOk);
  } else {
    EXPECT_EQ(store->OpenTable(kFileTagTable), store::Status::kOk);
  }
  return store;
}

// Every record of the file-tag table, in table order.
inline std::vector<store::testing::Row> Rows(store::RecordStore& store) {
  EXPECT_TRUE(store.Select(store::kFileTagTableName));
  return store::testing::ReadAll(store);
}

}  // namespace vellumark::search::testing
