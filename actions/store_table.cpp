/*
 * Implements a table handle addressed by name over a shared record store. Each public call first
 * selects its table and records in last_status_ why a flag or count answer failed. Keep turns the
 * store's success flags into a status, and FindFirst positions the store on a record for the write
 * and delete calls.
 */
#include "actions/store_table.h"

#include "store/schemas.h"

namespace vellumark::actions {

using store::Status;

bool StoreTable::Select() {
  if (store_.Select(name_)) return true;
  last_status_ = Status::kNotFound;
  return false;
}

Status StoreTable::Keep(bool ok) {
  // The store's status is read only on failure, so a success always leaves kOk.
  last_status_ = ok ? Status::kOk : store_.last_status();
  // A refusal the store did not give a reason for is still a failure.
  if (!ok && last_status_ == Status::kOk) last_status_ = Status::kInvalidArgument;
  return last_status_;
}

bool StoreTable::IsOpen() {
  const bool open = Select();
  // An open table clears any failure that an earlier call left behind.
  if (open) last_status_ = Status::kOk;
  return open;
}

std::int32_t StoreTable::Count() {
  if (!Select()) return 0;
  last_status_ = Status::kOk;
  return store_.RecordCount();
}

bool StoreTable::FindFirst(std::string_view key_field, std::string_view key) {
  if (!Select()) return false;
  // An empty table has no first record; the find then reports the miss.
  store_.GoFirst();
  // The search starts from the first record; the key is copied into a std::string for FindEqual.
  const bool found = store_.FindEqual(key_field, std::string(key));
  last_status_ = store_.last_status();
  if (!found && last_status_ == Status::kOk) last_status_ = Status::kNotFound;
  return found;
}

std::optional<std::string> StoreTable::FindByKey(std::string_view key_field, std::string_view key,
                                                 std::string_view read_field) {
  if (!FindFirst(key_field, key)) {
    // A plain miss is no failure; a read that went wrong is.
    if (last_status_ == Status::kNotFound && store_.Select(name_)) last_status_ = Status::kOk;
    return std::nullopt;
  }
  return store_.ReadText(read_field);
}

std::int32_t StoreTable::Scan(std::span<const std::string_view> fields, const ScanVisit& visit) {
  if (!Select()) return 0;
  int positions[store::kMaxScanFields] = {};
  // A position of 0 means the store knows no such field.
  if (fields.size() > store::kMaxScanFields) {
    last_status_ = Status::kInvalidArgument;
    return 0;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    positions[i] = store_.FieldPosition(fields[i]);
    if (positions[i] == 0) {
      last_status_ = Status::kNotFound;
      return 0;
    }
  }
  if (!store_.GoFirst()) {
    last_status_ = store_.last_status();
    return 0;
  }
  const std::size_t width = fields.size();
  const std::int32_t visited =
      store_.ScanTexts({positions, width}, [&](std::span<const std::string_view> run) {
        // Each run holds several records' fields back to back; it is cut into slices of `width`,
        // one visit per record, and a trailing partial slice is not visited.
        for (std::size_t at = 0; at + width <= run.size(); at += width) visit(run.subspan(at, width));
      });
  last_status_ = store_.last_status();
  return visited;
}

Status StoreTable::Add(std::span<const store::Value> values) {
  if (!Select()) return last_status_;
  return Keep(store_.Add(values));
}

Status StoreTable::WriteWhere(std::string_view key_field, std::string_view key, std::string_view field,
                              const store::Value& value) {
  if (!FindFirst(key_field, key)) return last_status_;
  return Keep(store_.Write({{field, value}}));
}

Status StoreTable::DeleteWhere(std::string_view key_field, std::string_view key) {
  if (!FindFirst(key_field, key)) return last_status_;
  // The purge runs only after the delete succeeded.
  if (Keep(store_.DeleteCurrent()) != Status::kOk) return last_status_;
  return Keep(store_.Purge());
}

Status StoreTable::Clear() {
  if (!Select()) return last_status_;
  return Keep(store_.Clear());
}

Status StoreTable::InBatch(const std::function<Status()>& work) {
  if (!Select()) return last_status_;
  store::RecordStore::Batch batch(store_);
  const Status worked = work();
  // A batch whose work failed ends without a commit, which rolls back all it changed.
  last_status_ = worked == Status::kOk ? batch.Commit() : worked;
  return last_status_;
}

store::RecordStore& StoreTable::Selected() {
  // The result of the selection is ignored: a closed table still hands back the store, with
  // kNotFound kept in last_status_.
  Select();
  return store_;
}

StoreTables::StoreTables(store::RecordStore& store)
    : tags_(store, store::kTagTableName), files_(store, store::kFileTagTableName) {}

}  // namespace vellumark::actions
