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
  // The caller stopped the change.
  bool stopped = false;
  // A table that reports kCancelled is as it was before: the tag table reports it when it was put
  // back because the file-tag table was stopped or failed. A tag table that reports kOk beside a
  // file-tag table that did not is under the new password because putting it back failed.

  int failures() const {
    return (tag_table != store::Status::kOk ? 1 : 0) + (file_table != store::Status::kOk ? 1 : 0);
  }
};

// A non-empty password encrypts both tables with it; the empty one removes their encryption. Both
// tables must open under one password at the next start, so when the file-tag table is stopped or
// fails, the tag table, already rewritten, goes back under `tag_table_before`, the password it had
// ("" for none). A file-tag table that is not open leaves the tag table's change in place: its file
// did not open under the tag table's password, so going back would not make them match.
TablePasswordOutcome SetPasswordOfBothTables(store::RecordStore& store, std::string_view password,
                                             std::string_view tag_table_before);

// The same change, telling `progress` how each table's rewrite goes; `progress` may stop it.
TablePasswordOutcome SetPasswordOfBothTables(store::RecordStore& store, std::string_view password,
                                             const store::RewriteProgress& progress,
                                             std::string_view tag_table_before);

}  // namespace vellumark::maintenance
