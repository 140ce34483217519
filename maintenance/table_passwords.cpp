#include "maintenance/table_passwords.h"

#include <vector>

#include "store/schemas.h"

namespace vellumark::maintenance {

TablePasswordOutcome SetPasswordOfBothTables(store::RecordStore& store, std::string_view password,
                                             std::string_view tag_table_before) {
  return SetPasswordOfBothTables(store, password, {}, tag_table_before);
}

TablePasswordOutcome SetPasswordOfBothTables(store::RecordStore& store, std::string_view password,
                                             const store::RewriteProgress& progress,
                                             std::string_view tag_table_before) {
  const std::string_view names[] = {store::kTagTableName, store::kFileTagTableName};
  const std::vector<store::Status> statuses = store.SetPasswordOfTables(names, password, progress);
  TablePasswordOutcome outcome{statuses[0], statuses[1]};
  outcome.stopped =
      outcome.tag_table == store::Status::kCancelled || outcome.file_table == store::Status::kCancelled;
  // Both tables must open under the one password asked for at start-up, so a tag table rewritten
  // beside a file-tag table that was not goes back. It is small, so that costs little beside the key
  // derivation. A file-tag table that is not open did not open under the tag table's password at
  // start-up; putting the tag table back could not make the two match, so its change stays.
  if (outcome.tag_table == store::Status::kOk && outcome.file_table != store::Status::kOk &&
      outcome.file_table != store::Status::kNotFound) {
    const std::string_view tag_table[] = {store::kTagTableName};
    if (store.SetPasswordOfTables(tag_table, tag_table_before)[0] == store::Status::kOk)
      outcome.tag_table = store::Status::kCancelled;
  }
  return outcome;
}

}  // namespace vellumark::maintenance
