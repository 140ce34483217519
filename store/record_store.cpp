/*
 * Holds the open tables, one of them current, and runs every operation through OrOutOfMemory so an
 * allocation failure becomes a status, with the outcome kept in last_status_. Changes pass through
 * Changeable and Changed, which record the first failure of an open batch. EndBatch at the
 * outermost level then commits each table or rolls all of them back. Batch is the scope guard
 * around that: it rolls back unless Commit was called. change_count_ rises on opens, closes,
 * change attempts and batch ends.
 */
#include "store/record_store.h"

#include <new>
#include <optional>
#include <vector>

#include "store/file_seam.h"
#include "store/table.h"
#include "store/table_file.h"

namespace vellumark::store {

const char* StatusName(Status status) {
  switch (status) {
    case Status::kOk:
      return "ok";
    case Status::kNotFound:
      return "not found";
    case Status::kAlreadyOpen:
      return "already open";
    case Status::kWrongPassword:
      return "wrong password";
    case Status::kDamaged:
      return "damaged";
    case Status::kLocked:
      return "locked";
    case Status::kIoError:
      return "i/o error";
    case Status::kInvalidArgument:
      return "invalid argument";
    case Status::kNoCurrentTable:
      return "no current table";
    case Status::kReadOnly:
      return "read-only";
    case Status::kExists:
      return "exists";
    case Status::kOutOfMemory:
      return "out of memory";
    case Status::kCancelled:
      return "cancelled";
  }
  // Reached only for a value outside the listed enumerators.
  return "unknown";
}

namespace {

// Every operation runs through this at the store's boundary: an allocation failure anywhere inside
// becomes kOutOfMemory and the operation's failure value, never an exception for the caller.
template <typename Result, typename Operation>
Result OrOutOfMemory(Status& status, Result failure, Operation operation) {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    // status is the store's last_status_; const readers can pass it because it is settable from
    // const methods.
    status = Status::kOutOfMemory;
    return failure;
  }
}

}  // namespace

RecordStore::RecordStore() : RecordStore(StoreOptions{}) {}

RecordStore::RecordStore(const StoreOptions& options) : options_(options) {
  // Without a given file system the store uses the platform's.
  if (options_.file_system == nullptr) options_.file_system = &PlatformFileSystem();
}

RecordStore::~RecordStore() { CloseAll(); }

Status RecordStore::CreateTable(std::string_view path, std::span<const FieldDef> fields) {
  // Creating does not open the table, and the current table stays as it was.
  return last_status_ = OrOutOfMemory(last_status_, Status::kOutOfMemory,
                                      [&] { return Table::Create(*options_.file_system, path, fields); });
}

Status RecordStore::OpenTable(std::string_view path, bool read_only, std::string_view password) {
  // Counted even when the open then fails.
  ++change_count_;
  return last_status_ = OrOutOfMemory(last_status_, Status::kOutOfMemory, [&] {
    // Compared by full path, so a relative and an absolute path to one file are the same table.
    if (IsOpen(path)) return Status::kAlreadyOpen;
    std::unique_ptr<Table> table;
    // The table gets the batch depth by address, so it sees batches that begin after it is opened.
    Status s = Table::Open(*options_.file_system, options_, &batch_depth_, path, read_only, password, &table);
    if (s != Status::kOk) return s;
    tables_.push_back(std::move(table));
    current_ = tables_.back().get();
    return Status::kOk;
  });
}

bool RecordStore::Select(std::string_view name) {
  // Cleared first: a failed Select leaves no current table, and later calls report
  // kNoCurrentTable.
  current_ = nullptr;
  for (auto& table : tables_) {
    if (table->name() == name) {
      current_ = table.get();
      last_status_ = Status::kOk;
      return true;
    }
  }
  last_status_ = Status::kNotFound;
  return false;
}

bool RecordStore::IsOpen(std::string_view path) const {
  return OrOutOfMemory(last_status_, false, [&] {
    std::string full = options_.file_system->FullPath(path);
    for (const auto& table : tables_) {
      if (table->full_path() == full) return true;
    }
    return false;
  });
}

bool RecordStore::IsEncrypted(std::string_view path) const {
  return OrOutOfMemory(last_status_, false, [&] {
    std::unique_ptr<File> file;
    // Any open failure is reported as kNotFound.
    if (options_.file_system->Open(path, OpenMode::kRead, &file) != IoStatus::kOk) {
      last_status_ = Status::kNotFound;
      return false;
    }
    bool encrypted = false;
    last_status_ = ReadHeaderFlags(*file, &encrypted);
    return last_status_ == Status::kOk && encrypted;
  });
}

void RecordStore::CloseAll() {
  ++change_count_;
  // An unfinished batch is not half of an action to keep: its changes go, as at a power cut.
  if (batch_depth_ > 0) {
    for (auto& table : tables_) table->RollbackBatch();
  }
  tables_.clear();
  current_ = nullptr;
}

Table* RecordStore::Usable() {
  if (current_ == nullptr) {
    last_status_ = Status::kNoCurrentTable;
    return nullptr;
  }
  // A table an allocation failure left without its records gets them back as soon as memory allows.
  if (current_->stale() && !current_->Restore()) {
    last_status_ = Status::kOutOfMemory;
    return nullptr;
  }
  return current_;
}

std::int32_t RecordStore::RecordCount() const {
  // Goes around Usable, so it neither restores a stale table nor sets last_status_.
  return current_ == nullptr ? 0 : static_cast<std::int32_t>(current_->count());
}

bool RecordStore::GoFirst() {
  Table* table = Usable();
  if (table == nullptr) {
    FailBatchOnRead();
    return false;
  }
  // Position 0 is set even for an empty table; the result is true only if a record exists.
  table->set_current(0);
  return table->count() > 0;
}

bool RecordStore::Skip() {
  // The position stops at count: with 3 records, Skip from 2 moves to 3 and returns false, and a
  // further Skip leaves it at 3.
  if (current_ == nullptr || current_->current() >= current_->count()) return false;
  current_->set_current(current_->current() + 1);
  return current_->current() < current_->count();
}

std::uint64_t RecordStore::MemoryBytes() const {
  std::uint64_t bytes = 0;
  for (const auto& table : tables_) bytes += table->memory_bytes();
  return bytes;
}

bool RecordStore::GoTo(std::int32_t position) {
  if (current_ == nullptr) return false;
  // A negative position means one past the last record; larger positions are kept as given, and
  // the result is false for them.
  current_->set_current(position < 0 ? current_->count() : static_cast<std::uint32_t>(position));
  return current_->current() < current_->count();
}

// By position alone: a record that cannot be read now is still there.
bool RecordStore::AtEnd() const { return current_ == nullptr || current_->current() >= current_->count(); }

Value RecordStore::ReadAt(int position) const {
  if (current_ == nullptr) {
    last_status_ = Status::kNoCurrentTable;
    return std::string();
  }
  const Schema& schema = current_->schema();
  if (position < 1 || position > schema.size()) {
    last_status_ = Status::kNotFound;
    return std::string();
  }
  int index = position - 1;
  bool is_int = schema.fields()[index].type == FieldType::kInteger;
  // The failure value has the field's own type, so ReadInt and ReadText get 0 or an empty text.
  return OrOutOfMemory(last_status_, is_int ? Value(std::int32_t{0}) : Value(std::string()), [&]() -> Value {
    std::span<const std::uint8_t> record;
    last_status_ = current_->ReadCurrent(&record);
    // Only memory, I/O and damage failures spoil an open batch; reading past the end does not.
    if (last_status_ != Status::kOk) {
      FailBatchOnRead();
      if (is_int) return std::int32_t{0};
      return std::string();
    }
    return schema.ValueAt(record.data(), index);
  });
}

Value RecordStore::Read(std::string_view field) const {
  if (current_ == nullptr) {
    last_status_ = Status::kNoCurrentTable;
    return std::string();
  }
  int index = current_->schema().IndexOf(field);
  if (index < 0) {
    last_status_ = Status::kNotFound;
    return std::string();
  }
  return ReadAt(index + 1);
}

std::int32_t RecordStore::ReadInt(std::string_view field) const {
  Value v = Read(field);
  const auto* i = std::get_if<std::int32_t>(&v);
  // An integer read of a text field gives 0, and ReadText of an integer field gives an empty
  // string.
  return i == nullptr ? 0 : *i;
}

std::string RecordStore::ReadText(std::string_view field) const {
  Value v = Read(field);
  auto* t = std::get_if<std::string>(&v);
  return t == nullptr ? std::string() : std::move(*t);
}

std::string_view RecordStore::ReadTextView(std::string_view field) const {
  if (current_ == nullptr) {
    last_status_ = Status::kNoCurrentTable;
    return {};
  }
  // A missing name gives IndexOf -1, hence position 0, which ReadTextViewAt refuses with
  // kNotFound.
  return ReadTextViewAt(current_->schema().IndexOf(field) + 1);
}

std::string_view RecordStore::ReadTextViewAt(int position) const {
  if (current_ == nullptr) {
    last_status_ = Status::kNoCurrentTable;
    return {};
  }
  const Schema& schema = current_->schema();
  if (position < 1 || position > schema.size()) {
    last_status_ = Status::kNotFound;
    return {};
  }
  std::span<const std::uint8_t> record;
  last_status_ = current_->ReadCurrent(&record);
  if (last_status_ != Status::kOk) {
    FailBatchOnRead();
    return {};
  }
  // The view points into the record bytes ReadCurrent handed out, not into a copy.
  return schema.TextAt(record.data(), position - 1);
}

int RecordStore::FieldPosition(std::string_view field) const {
  // 0 means either no current table or no such field.
  return current_ == nullptr ? 0 : current_->schema().IndexOf(field) + 1;
}

int RecordStore::FieldCount() const { return current_ == nullptr ? 0 : current_->schema().size(); }

std::string RecordStore::FieldName(int position) const {
  if (current_ == nullptr || position < 1 || position > current_->schema().size()) return {};
  return OrOutOfMemory(last_status_, std::string(),
                       [&] { return current_->schema().fields()[position - 1].name; });
}

std::vector<FieldDef> RecordStore::Fields() const {
  if (current_ == nullptr) return {};
  return OrOutOfMemory(last_status_, std::vector<FieldDef>(), [&] { return current_->schema().fields(); });
}

Table* RecordStore::Changeable() {
  ++change_count_;
  // Once a batch has failed, each later change inside it is refused with that first failure, so a
  // failed batch never goes on to commit part of its changes.
  if (batch_failure_ != Status::kOk) {
    last_status_ = batch_failure_;
    return nullptr;
  }
  Table* table = Usable();
  if (table == nullptr) FailBatch(last_status_);
  return table;
}

bool RecordStore::Changed(bool ok) {
  if (!ok) FailBatch(last_status_);
  return ok;
}

void RecordStore::FailBatch(Status status) const {
  // Only the first failure of an open batch is kept; outside a batch nothing is recorded.
  if (batch_depth_ > 0 && batch_failure_ == Status::kOk && status != Status::kOk) batch_failure_ = status;
}

void RecordStore::FailBatchOnRead() const {
  if (last_status_ == Status::kOutOfMemory || last_status_ == Status::kIoError ||
      last_status_ == Status::kDamaged)
    FailBatch(last_status_);
}

bool RecordStore::Write(std::initializer_list<std::pair<std::string_view, Value>> fields) {
  Table* table = Changeable();
  if (table == nullptr) return false;
  last_status_ = OrOutOfMemory(last_status_, Status::kOutOfMemory, [&] {
    // The initializer_list's elements are contiguous, so a span over them needs no copy.
    return table->Write(std::span<const std::pair<std::string_view, Value>>(fields.begin(), fields.size()));
  });
  return Changed(last_status_ == Status::kOk);
}

bool RecordStore::Add(std::span<const Value> values) {
  Table* table = Changeable();
  if (table == nullptr) return false;
  last_status_ = OrOutOfMemory(last_status_, Status::kOutOfMemory, [&] { return table->Add(values); });
  return Changed(last_status_ == Status::kOk);
}

bool RecordStore::Find(const std::function<bool(const RecordView&)>& condition) {
  Table* table = Usable();
  if (table == nullptr) return false;
  // Reset so that a failure left by an earlier call is not read as this search's outcome;
  // table->Find sets it only on failure.
  last_status_ = Status::kOk;
  const bool found =
      OrOutOfMemory(last_status_, false, [&] { return table->Find(condition, &last_status_); });
  table->AfterFailedRead(last_status_);
  FailBatchOnRead();
  return found;
}

std::int32_t RecordStore::ScanTexts(std::span<const int> positions,
                                    const std::function<void(std::span<const std::string_view>)>& visit) {
  if (current_ == nullptr) {
    last_status_ = Status::kNoCurrentTable;
    return 0;
  }
  // Every position is checked before any record is read, so a bad argument visits nothing and
  // returns 0.
  if (positions.empty() || positions.size() > kMaxScanFields) {
    last_status_ = Status::kInvalidArgument;
    return 0;
  }
  for (int position : positions) {
    if (position < 1 || position > current_->schema().size()) {
      last_status_ = Status::kNotFound;
      return 0;
    }
  }
  const auto visited = static_cast<std::int32_t>(current_->ScanTexts(positions, visit, &last_status_));
  FailBatchOnRead();
  return visited;
}

bool RecordStore::FindEqual(std::string_view field, const Value& value) {
  Table* table = Usable();
  if (table == nullptr) return false;
  bool found = false;
  // found stays false if the search runs out of memory.
  last_status_ = OrOutOfMemory(last_status_, Status::kOutOfMemory,
                               [&] { return table->FindEqual(field, value, &found); });
  table->AfterFailedRead(last_status_);
  FailBatchOnRead();
  return found;
}

bool RecordStore::DeleteCurrent() {
  Table* table = Changeable();
  if (table == nullptr) return false;
  last_status_ = OrOutOfMemory(last_status_, Status::kOutOfMemory, [&] { return table->DeleteCurrent(); });
  return Changed(last_status_ == Status::kOk);
}

bool RecordStore::Purge() {
  Table* table = Changeable();
  if (table == nullptr) return false;
  last_status_ = OrOutOfMemory(last_status_, Status::kOutOfMemory, [&] { return table->Purge(); });
  return Changed(last_status_ == Status::kOk);
}

bool RecordStore::Clear() {
  Table* table = Changeable();
  if (table == nullptr) return false;
  last_status_ = OrOutOfMemory(last_status_, Status::kOutOfMemory, [&] { return table->Clear(); });
  return Changed(last_status_ == Status::kOk);
}

Status RecordStore::SetPassword(std::string_view password, const RewriteProgress& progress) {
  // Fresh for this one table; SetPasswordOfTables shares one across its tables instead.
  std::optional<Cipher> derived;
  Table* table = Changeable();
  if (table == nullptr) return last_status_;
  last_status_ = OrOutOfMemory(last_status_, Status::kOutOfMemory,
                               [&] { return table->SetPassword(password, derived, progress); });
  Changed(last_status_ == Status::kOk);
  return last_status_;
}

std::vector<Status> RecordStore::SetPasswordOfTables(std::span<const std::string_view> names,
                                                     std::string_view password,
                                                     const RewriteProgress& progress) {
  ++change_count_;
  std::vector<Status> statuses;
  std::optional<Cipher> derived;
  for (std::string_view name : names) {
    // Once the caller has stopped the change, the tables after the stopped one stay as they are.
    if (!statuses.empty() && statuses.back() == Status::kCancelled) {
      statuses.push_back(Status::kCancelled);
      continue;
    }
    // A failed Select leaves current_ null, which gives kNotFound. A stale table that cannot be
    // restored gives kOutOfMemory. The last table named is left current.
    Table* table = Select(name) ? Usable() : nullptr;
    if (table == nullptr) {
      statuses.push_back(current_ == nullptr ? Status::kNotFound : last_status_);
      continue;
    }
    // This call does not go through Changeable, so an earlier batch failure does not stop it, and
    // its own failure does not spoil the batch.
    statuses.push_back(last_status_ = OrOutOfMemory(last_status_, Status::kOutOfMemory, [&] {
                         return table->SetPassword(password, derived, progress);
                       }));
  }
  return statuses;
}

Status RecordStore::BeginBatch() {
  // Batches nest; only the end of the outermost one commits or rolls back.
  ++batch_depth_;
  return Status::kOk;
}

Status RecordStore::EndBatch(bool commit) {
  // Ending with no batch open does nothing.
  if (batch_depth_ == 0) return Status::kOk;
  // A cancel is recorded as a failure, so even an inner rollback makes the outermost end roll back
  // everything.
  if (!commit) FailBatch(Status::kCancelled);
  // An inner end reports the first failure so far and leaves the tables untouched.
  if (--batch_depth_ > 0) return batch_failure_;
  ++change_count_;  // a rollback or a failed commit puts the tables back as their files hold them
  Status result = batch_failure_;
  batch_failure_ = Status::kOk;
  // Example with three tables: if the second one's CommitBatch fails, the third is rolled back
  // while the first stays committed.
  for (auto& table : tables_) {
    if (result != Status::kOk) {
      table->RollbackBatch();
      continue;
    }
    result = table->CommitBatch();
  }
  // A rollback at the end of a scope leaves the status of the step that failed for the caller.
  if (commit) last_status_ = result;
  return result;
}

// The batch is open from construction.
RecordStore::Batch::Batch(RecordStore& store) : store_(&store) { store_->BeginBatch(); }

RecordStore::Batch::~Batch() {
  // Leaving scope without Commit, for example by an early return, rolls the batch back.
  if (!done_) store_->EndBatch(false);
}

Status RecordStore::Batch::Commit() {
  // A second Commit reports kOk and does not end the batch again.
  if (done_) return Status::kOk;
  done_ = true;
  return store_->EndBatch(true);
}

}  // namespace vellumark::store
