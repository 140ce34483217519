#pragma once
// One password for both tables: each table's file is rewritten under the new password and put in place
// atomically by the store, the tag table first, with one key derivation for the two. The second table
// is tried whatever became of the first, and a table that is not open counts as a failure without
// another table being touched in its place.

#include <string_view>

#include "store/record_store.h"

namespace vellumark::maintenance {

struct TablePasswordOutcome {
  store::Status tag_table = store::Status::kOk;
  store::Status file_table = store::Status::kOk;

  int failures() const {
    return (tag_table != store::Status::kOk ? 1 : 0) + (file_table != store::Status::kOk ? 1 : 0);
  }
};

// A non-empty password encrypts both tables with it; the empty one removes their encryption.
TablePasswordOutcome SetPasswordOfBothTables(store::RecordStore& store, std::string_view password);

}  // namespace vellumark::maintenance
