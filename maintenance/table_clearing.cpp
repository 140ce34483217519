/*
 * Selects the named table and clears it inside a batch; a failed clear reports its own status,
 * saved before Commit runs, and otherwise the commit's status is returned.
 */
#include "maintenance/table_clearing.h"

namespace vellumark::maintenance {

store::Status ClearTable(store::RecordStore& store, std::string_view table_name) {
  if (!store.Select(table_name)) return store::Status::kNotFound;
  store::RecordStore::Batch batch(store);
  const bool cleared = store.Clear();
  const store::Status cleared_status = store.last_status();
  const store::Status committed = batch.Commit();
  if (!cleared) return cleared_status;
  return committed;
}

}  // namespace vellumark::maintenance
