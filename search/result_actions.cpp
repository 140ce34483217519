#include "search/result_actions.h"

#include <unordered_map>

#include "store/schemas.h"

namespace vellumark::search {

DeleteOutcome DeleteRecordsByPath(store::RecordStore& store, std::span<const std::string> paths,
                                  const PathStep& step) {
  DeleteOutcome outcome;
  if (!store.Select(store::kFileTagTableName)) return {store.last_status(), 0};
  // A deleted record stays visible until the purge, so a path's n-th occurrence takes the n-th
  // record that carries it: the same record a purge after every delete would have left first.
  std::unordered_map<std::string_view, int> taken;
  store::RecordStore::Batch batch(store);
  for (const std::string& path : paths) {
    if (step) {
      const bool go_on = step(outcome.handled);
      // The step may have let the summary timer select another table, also when it stops here:
      // the purge after the loop must reach this table.
      if (!store.Select(store::kFileTagTableName)) {
        outcome.status = store.last_status();
        break;
      }
      if (!go_on) break;
    }
    ++outcome.handled;
    const int earlier = taken[path]++;
    const store::Value key = path;
    bool found = store.GoFirst() && store.FindEqual(store::kPathField, key);
    for (int skipped = 0; found && skipped < earlier; ++skipped) {
      found = store.Skip() && store.FindEqual(store::kPathField, key);
    }
    if (!found) continue;
    if (!store.DeleteCurrent()) {
      outcome.status = store.last_status();
      break;
    }
    ++outcome.deleted;
  }
  if (outcome.status == store::Status::kOk && outcome.deleted > 0 && !store.Purge()) {
    outcome.status = store.last_status();
  }
  // A failed batch leaves the table as it was committed before; the caller keeps its list then.
  const store::Status committed = batch.Commit();
  if (outcome.status == store::Status::kOk) outcome.status = committed;
  if (outcome.status != store::Status::kOk) {
    outcome.deleted = 0;
    outcome.handled = 0;
  }
  return outcome;
}

}  // namespace vellumark::search
