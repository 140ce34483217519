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
  // The caller stopped the change. A table that reports kCancelled is as it was before; a tag table
  // that reports kOk beside it kept the new password because putting it back failed.
  bool stopped = false;

  int failures() const {
    return (tag_table != store::Status::kOk ? 1 : 0) + (file_table != store::Status::kOk ? 1 : 0);
  }
};

// A non-empty password encrypts both tables with it; the empty one removes their encryption.
TablePasswordOutcome SetPasswordOfBothTables(store::RecordStore& store, std::string_view password);

// The same change, telling `progress` how each table's rewrite goes; `progress` may stop it. Both
// tables must open under one password at the next start, so a stop in the file-tag table puts the
// tag table, already rewritten, back under `tag_table_before`, the password it had ("" for none).
TablePasswordOutcome SetPasswordOfBothTables(store::RecordStore& store, std::string_view password,
                                             const store::RewriteProgress& progress,
                                             std::string_view tag_table_before);

}  // namespace vellumark::maintenance
