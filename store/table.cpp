#include "store/table.h"

#include <limits>
#include <new>

#include "store/byte_io.h"

namespace vellumark::store {
namespace {

enum Op : std::uint8_t { kOpSchema = 1, kOpAdd = 2, kOpWrite = 3, kOpDelete = 4, kOpPurge = 5, kOpClear = 6 };

constexpr std::uint32_t kMaxRecords = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());

void AppendSchemaOp(const Schema& schema, std::vector<std::uint8_t>& out) {
  out.push_back(kOpSchema);
  out.push_back(static_cast<std::uint8_t>(schema.size()));
  for (const FieldDef& f : schema.fields()) {
    out.push_back(static_cast<std::uint8_t>(f.type));
    out.push_back(static_cast<std::uint8_t>(f.max_length & 0xff));
    out.push_back(static_cast<std::uint8_t>(f.max_length >> 8));
    out.push_back(static_cast<std::uint8_t>(f.name.size()));
    AppendBytes(out, f.name.data(), f.name.size());
  }
}

bool ParseSchemaOp(ByteReader& r, Schema* out) {
  std::vector<FieldDef> fields(r.U8());
  for (FieldDef& f : fields) {
    f.type = static_cast<FieldType>(r.U8());
    f.max_length = r.U16();
    auto name = r.Bytes(r.U8());
    f.name.assign(reinterpret_cast<const char*>(name.data()), name.size());
  }
  if (!r.ok() || Schema::Check(fields) != Status::kOk) return false;
  *out = Schema(std::move(fields));
  return true;
}

class RecordViewAt : public RecordView {
 public:
  RecordViewAt(const Schema& schema) : schema_(schema) {}
  void set(const std::uint8_t* record) { record_ = record; }
  std::int32_t Int(std::string_view field) const override {
    int i = schema_.IndexOf(field);
    return i < 0 ? 0 : schema_.IntAt(record_, i);
  }
  std::string_view Text(std::string_view field) const override {
    int i = schema_.IndexOf(field);
    return i < 0 ? std::string_view() : schema_.TextAt(record_, i);
  }

 private:
  const Schema& schema_;
  const std::uint8_t* record_ = nullptr;
};

}  // namespace

std::string TableNameOf(std::string_view path) {
  std::size_t slash = path.find_last_of("\\/");
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = file.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
  return std::string(file);
}

Table::Table(FileSystem& fs, const StoreOptions& options, const int* batch_depth)
    : fs_(fs), options_(options), batch_depth_(batch_depth) {}

Table::~Table() = default;

Status Table::Create(FileSystem& fs, std::string_view path, std::span<const FieldDef> fields) {
  if (Status s = Schema::Check(fields); s != Status::kOk) return s;
  if (fs.Exists(path)) return Status::kExists;
  // Built aside and moved in place, so a crash never leaves a half-written table under the name.
  std::string temp = std::string(path) + ".new";
  std::unique_ptr<File> file;
  if (IoStatus s = fs.Open(temp, OpenMode::kCreateOrTruncate, &file); s != IoStatus::kOk) return FromIo(s);
  Status s;
  try {
    std::unique_ptr<TableFile> tf;
    s = TableFile::StartNew(std::move(file), Cipher{}, &tf);
    if (s == Status::kOk) {
      AppendSchemaOp(Schema(std::vector<FieldDef>(fields.begin(), fields.end())), tf->ops());
      s = tf->Commit();
    }
  } catch (const std::bad_alloc&) {
    s = Status::kOutOfMemory;
  }
  if (s == Status::kOk) s = FromIo(fs.Replace(temp, path));
  if (s != Status::kOk) fs.Remove(temp);
  return s;
}

Status Table::Open(FileSystem& fs, const StoreOptions& options, const int* batch_depth, std::string_view path,
                   bool read_only, std::string_view password, std::unique_ptr<Table>* out) {
  std::unique_ptr<File> file;
  if (IoStatus s = fs.Open(path, read_only ? OpenMode::kRead : OpenMode::kReadWrite, &file);
      s != IoStatus::kOk) {
    return FromIo(s);
  }
  std::unique_ptr<Table> table(new Table(fs, options, batch_depth));
  table->path_ = std::string(path);
  table->full_path_ = fs.FullPath(path);
  table->name_ = TableNameOf(path);
  table->read_only_ = read_only;
  Status s = TableFile::Load(
      std::move(file), password,
      [&](std::span<const std::uint8_t> p, std::uint64_t address) { return table->ApplyPayload(p, address); },
      &table->file_);
  if (s != Status::kOk) return s;
  if (!table->have_schema_) return Status::kDamaged;
  table->current_ = 0;
  *out = std::move(table);
  return Status::kOk;
}

void Table::ResetMemory() {
  have_schema_ = false;
  // Released, not just emptied: a reload after running out of memory needs the room.
  std::vector<std::uint64_t>().swap(addresses_);
  live_bytes_ = 0;
  marked_ = 0;
  indexes_.clear();
}

bool Table::ApplyPayload(std::span<const std::uint8_t> payload, std::uint64_t address) {
  ByteReader r(payload);
  while (!r.AtEnd()) {
    std::uint8_t op = r.U8();
    if (!have_schema_) {
      // The schema opens every file and appears nowhere else.
      if (op != kOpSchema || !ParseSchemaOp(r, &schema_)) return false;
      have_schema_ = true;
      indexes_.resize(schema_.fields().size());
      continue;
    }
    switch (op) {
      case kOpAdd: {
        std::uint64_t at = address + r.position();
        auto record = r.Bytes(r.Varint());
        if (!r.ok() || !schema_.IsWellFormed(record) || !ApplyAdd(at, record.size())) return false;
        break;
      }
      case kOpWrite: {
        std::uint64_t position = r.Varint();
        std::uint64_t at = address + r.position();
        auto record = r.Bytes(r.Varint());
        if (!r.ok() || position >= count() || !schema_.IsWellFormed(record)) return false;
        ApplyWrite(static_cast<std::uint32_t>(position), at, record.size());
        break;
      }
      case kOpDelete: {
        std::uint64_t position = r.Varint();
        if (!r.ok() || position >= count() || IsMarked(static_cast<std::uint32_t>(position))) return false;
        addresses_[static_cast<std::size_t>(position)] |= kMarked;
        ++marked_;
        break;
      }
      case kOpPurge:
        ApplyPurge();
        break;
      case kOpClear:
        ApplyClear();
        break;
      default:
        return false;
    }
  }
  return true;
}

bool Table::ApplyAdd(std::uint64_t address, std::size_t record_size) {
  if (count() >= kMaxRecords) return false;
  if (addresses_.size() == addresses_.capacity()) BeforeAllocating(addresses_.size() * sizeof(std::uint64_t));
  addresses_.push_back(address);
  live_bytes_ += record_size + 1;
  for (auto& index : indexes_) {
    if (index) index->Append(count() - 1);
  }
  return true;
}

void Table::ApplyWrite(std::uint32_t position, std::uint64_t address, std::size_t record_size) {
  for (auto& index : indexes_) {
    if (index) index->Remove(position);
  }
  // The old record's size is not kept, so live bytes stay as they were: near enough to decide
  // when to compact, and exact again after the compaction's reload.
  (void)record_size;
  addresses_[position] = address | (addresses_[position] & kMarked);
  for (auto& index : indexes_) {
    if (index) index->Insert(position);
  }
}

void Table::ApplyPurge() {
  if (marked_ == 0) return;
  std::uint32_t kept = 0;
  std::uint32_t new_current = 0;
  for (std::uint32_t i = 0; i < count(); ++i) {
    if (i == current_) new_current = kept;
    if (!IsMarked(i)) addresses_[kept++] = addresses_[i];
  }
  if (current_ >= count()) new_current = kept;
  // Purged records leave the average record's size behind in the log.
  if (count() > 0) live_bytes_ -= live_bytes_ / count() * (count() - kept);
  addresses_.resize(kept);
  current_ = new_current;
  marked_ = 0;
  // Positions moved; indexes are rebuilt on the next find.
  for (auto& index : indexes_) index.reset();
}

void Table::ApplyClear() {
  std::vector<std::uint64_t>().swap(addresses_);
  live_bytes_ = 0;
  marked_ = 0;
  current_ = 0;
  for (auto& index : indexes_) index.reset();
}

Status Table::ReadRecord(std::uint32_t position, std::span<const std::uint8_t>* record) const {
  Status s = file_->ReadRecord(addresses_[position] & ~kMarked, record);
  // Checked again on every read: the bytes come from the disk, not from memory checked at open.
  if (s == Status::kOk && !schema_.IsWellFormed(*record)) s = Status::kDamaged;
  return s;
}

const std::uint8_t* Table::RecordOrThrow(std::uint32_t position) const {
  std::span<const std::uint8_t> record;
  Status s = ReadRecord(position, &record);
  if (s == Status::kOutOfMemory) throw std::bad_alloc();
  if (s != Status::kOk) throw UnreadableRecord{s};
  return record.data();
}

void Table::BeforeAllocating(std::size_t bytes) const {
  if (options_.memory_limit_bytes != 0 && memory_bytes() + bytes > options_.memory_limit_bytes) {
    throw std::bad_alloc();
  }
}

std::size_t Table::memory_bytes() const {
  std::size_t bytes = addresses_.capacity() * sizeof(std::uint64_t);
  for (const auto& index : indexes_) {
    if (index) bytes += index->memory_bytes();
  }
  return bytes;
}

Status Table::CanChange() const {
  if (read_only_) return Status::kReadOnly;
  if (broken_) return Status::kIoError;
  if (batch_failure_ != Status::kOk) return batch_failure_;
  if (stale_) return Status::kOutOfMemory;
  return Status::kOk;
}

template <typename Change>
Status Table::Guarded(Change change) {
  try {
    return change();
  } catch (const std::bad_alloc&) {
    AfterAllocationFailure();
    return Status::kOutOfMemory;
  } catch (const UnreadableRecord& unreadable) {
    // A record the change had to read could not be read. Changes read before they move anything
    // but an index, so outside a batch dropping the operation and the indexes is enough: a reload
    // would meet the same damage and leave nothing to show. Inside a batch, what it changed so far
    // goes the way of a batch that ran out of memory.
    if (*batch_depth_ > 0) {
      AfterAllocationFailure();
      batch_failure_ = unreadable.status;
    } else {
      if (file_) file_->DiscardPending();
      for (auto& index : indexes_) index.reset();
    }
    return unreadable.status;
  }
}

void Table::AfterAllocationFailure() {
  // Whatever the batch changed so far is gone with the reload, so the batch cannot commit.
  if (*batch_depth_ > 0) batch_failure_ = Status::kOutOfMemory;
  if (file_) file_->DiscardPending();
  stale_ = true;
  Restore();
}

void Table::AfterFailedRead(Status status) {
  if (*batch_depth_ == 0 || batch_failure_ != Status::kOk) return;
  if (status != Status::kOutOfMemory && status != Status::kIoError && status != Status::kDamaged) return;
  AfterAllocationFailure();
  batch_failure_ = status;
}

bool Table::Restore() {
  if (!stale_ || broken_) return !broken_;
  try {
    if (lost_file_) {
      std::unique_ptr<File> file;
      Status s = FromIo(fs_.Open(path_, read_only_ ? OpenMode::kRead : OpenMode::kReadWrite, &file));
      if (s != Status::kOk) {
        broken_ = true;
        ResetMemory();
        return false;
      }
      // The rewrite may have been put in place before the handle was lost; its header tells.
      if (spare_ && spare_->MatchesHeader(*file)) file_ = std::move(spare_);
      spare_.reset();
      file_->AdoptFile(std::move(file));
      lost_file_ = false;
    }
    Recover();
    stale_ = false;
  } catch (const std::bad_alloc&) {
    // Still short of memory: show an empty table rather than a half-loaded one, and try again on
    // the next operation.
    ResetMemory();
    return false;
  }
  return !broken_;
}

Status Table::FinishChange() {
  Status s;
  if (*batch_depth_ > 0) {
    s = file_->FlushIfLarge();
    if (s != Status::kOk) batch_failure_ = s;
  } else {
    s = file_->Commit();
  }
  if (s != Status::kOk) {
    Recover();
    return s;
  }
  if (*batch_depth_ == 0) MaybeCompact();
  return Status::kOk;
}

Status Table::CommitBatch() {
  if (batch_failure_ != Status::kOk) {
    Status failure = batch_failure_;
    RollbackBatch();
    return failure;
  }
  if (broken_ || read_only_ || stale_ || !file_->HasUncommitted()) return Status::kOk;
  return Guarded([&]() -> Status {
    Status s = file_->Commit();
    if (s != Status::kOk) {
      Recover();
      return s;
    }
    MaybeCompact();
    return Status::kOk;
  });
}

void Table::RollbackBatch() {
  const bool changed = batch_failure_ != Status::kOk || stale_ || (file_ && file_->HasUncommitted());
  batch_failure_ = Status::kOk;
  if (!changed || broken_ || read_only_ || !file_) return;
  // Reloading is how memory returns to the last commit; when memory is short for it, the table
  // shows nothing until Restore gets it back, as after any allocation failure.
  file_->DiscardPending();
  stale_ = true;
  Restore();
}

// Memory got ahead of the file; read the file again so both agree on the last commit.
void Table::Recover() {
  std::uint32_t current = current_;
  ResetMemory();
  file_->DiscardPending();
  Status s = file_->Reload(
      [this](std::span<const std::uint8_t> p, std::uint64_t address) { return ApplyPayload(p, address); });
  if (s != Status::kOk || !have_schema_) {
    // What the file holds can no longer be read; show nothing rather than a guess.
    ResetMemory();
    broken_ = true;
  } else if (!read_only_) {
    // Cut to the end the file itself names, never further: the reload read it from there.
    file_->CutUncommitted();
  }
  set_current(current);
}

Status Table::Add(std::span<const Value> values) {
  if (Status s = CanChange(); s != Status::kOk) return s;
  return Guarded([&]() -> Status {
    scratch_.clear();
    if (!schema_.Encode(values, scratch_)) return Status::kInvalidArgument;
    if (count() >= kMaxRecords) return Status::kInvalidArgument;
    std::uint64_t address = AppendRecordOp(kOpAdd, nullptr);
    ApplyAdd(address, scratch_.size());
    current_ = count() - 1;
    return FinishChange();
  });
}

Status Table::Write(std::span<const std::pair<std::string_view, Value>> fields) {
  if (Status s = CanChange(); s != Status::kOk) return s;
  return Guarded([&]() -> Status {
    if (current_ >= count()) return Status::kNotFound;
    // Running out of memory while reading must go the way of any allocation failure in a change.
    const std::uint8_t* record = RecordOrThrow(current_);
    std::vector<Value> values;
    values.reserve(schema_.fields().size());
    for (int i = 0; i < schema_.size(); ++i) values.push_back(schema_.ValueAt(record, i));
    for (const auto& [name, value] : fields) {
      int i = schema_.IndexOf(name);
      if (i < 0) return Status::kNotFound;
      if (value.index() != values[i].index()) return Status::kInvalidArgument;
      values[i] = value;
    }
    scratch_.clear();
    schema_.Encode(values, scratch_);
    std::uint64_t address = AppendRecordOp(kOpWrite, &current_);
    ApplyWrite(current_, address, scratch_.size());
    return FinishChange();
  });
}

Status Table::DeleteCurrent() {
  if (Status s = CanChange(); s != Status::kOk) return s;
  return Guarded([&]() -> Status {
    if (current_ >= count()) return Status::kNotFound;
    if (IsMarked(current_)) return Status::kOk;
    auto& ops = file_->ops();
    ops.push_back(kOpDelete);
    AppendVarint(ops, current_);
    addresses_[current_] |= kMarked;
    ++marked_;
    return FinishChange();
  });
}

Status Table::Purge() {
  if (Status s = CanChange(); s != Status::kOk) return s;
  return Guarded([&]() -> Status {
    if (marked_ == 0) return Status::kOk;
    file_->ops().push_back(kOpPurge);
    ApplyPurge();
    return FinishChange();
  });
}

Status Table::Clear() {
  if (Status s = CanChange(); s != Status::kOk) return s;
  return Guarded([&]() -> Status {
    file_->ops().push_back(kOpClear);
    ApplyClear();
    return FinishChange();
  });
}

std::uint64_t Table::AppendRecordOp(std::uint8_t op, const std::uint32_t* position) {
  auto& ops = file_->ops();
  ops.push_back(op);
  if (position != nullptr) AppendVarint(ops, *position);
  std::uint64_t address = file_->NextOpAddress();
  AppendVarint(ops, scratch_.size());
  AppendBytes(ops, scratch_.data(), scratch_.size());
  return address;
}

bool Table::Find(const std::function<bool(const RecordView&)>& condition, Status* status) {
  RecordViewAt view(schema_);
  try {
    for (std::uint32_t i = current_; i < count(); ++i) {
      view.set(RecordOrThrow(i));
      if (condition(view)) {
        current_ = i;
        return true;
      }
    }
  } catch (const UnreadableRecord& unreadable) {
    // A record the find cannot read cannot be passed over either: the answer would be a guess.
    *status = unreadable.status;
  }
  return false;
}

std::uint32_t Table::ScanTexts(std::span<const int> positions,
                               const std::function<void(std::span<const std::string_view>)>& visit,
                               Status* status) {
  // Runs of records read through the file's scan window: a run ends early where the next record
  // lies outside the window (the window then moves on for the next run), so every view of a run
  // points into bytes that stay put until the run has been visited. When every field up to the
  // last wanted is a text, as in both tables of the program, the walk through a record needs no
  // look at the schema. Nothing is allocated here; the window is the file's.
  constexpr std::uint32_t kRun = 64;
  const std::vector<FieldDef>& fields = schema_.fields();
  const std::size_t width = positions.size();
  int indexes[kMaxScanFields];
  int last = 0;
  for (std::size_t j = 0; j < width; ++j) {
    indexes[j] = positions[j] - 1;
    last = indexes[j] > last ? indexes[j] : last;
  }
  // Where each field up to the last wanted goes among a record's views; a field not wanted goes to
  // a slot past them that nobody reads, so that the walk has no branch per field. A field wanted
  // twice, or an integer field on the way, takes the schema's way instead.
  std::uint8_t slot_of[kMaxFields];
  for (int i = 0; i <= last; ++i) slot_of[i] = static_cast<std::uint8_t>(width);
  bool plain = true;
  for (std::size_t j = 0; j < width; ++j) {
    plain = plain && slot_of[indexes[j]] == width;
    slot_of[indexes[j]] = static_cast<std::uint8_t>(j);
  }
  for (int i = 0; i <= last; ++i) plain = plain && fields[i].type == FieldType::kText;
  std::string_view views[kRun * kMaxScanFields + 1];
  std::uint32_t visited = 0;
  *status = Status::kOk;
  const std::uint32_t n = count();
  while (current_ < n) {
    const std::uint32_t first = current_;
    const std::uint32_t most = n - first < kRun ? n - first : kRun;
    std::uint32_t run = 0;
    for (; run < most; ++run) {
      std::span<const std::uint8_t> bytes;
      Status s = file_->ScanRecord(addresses_[first + run] & ~kMarked, run == 0, &bytes);
      if (s == Status::kNotFound && run > 0) break;
      // Checked on every read: the bytes come from the disk, not from memory checked at open.
      if (s == Status::kOk && !schema_.IsWellFormed(bytes)) s = Status::kDamaged;
      if (s != Status::kOk) {
        *status = s;
        break;
      }
      const std::uint8_t* record = bytes.data();
      std::string_view* out = views + run * width;
      if (plain) {
        // The slot past a record's views is the next record's first, or the spare one at the end:
        // written before that record's own walk, and so never in the way.
        const std::uint8_t* p = record;
        for (int i = 0; i <= last; ++i) {
          const std::uint64_t size = ReadCheckedVarint(p);
          out[slot_of[i]] =
              std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(size));
          p += size;
        }
      } else {
        for (std::size_t j = 0; j < width; ++j) out[j] = schema_.TextAt(record, indexes[j]);
      }
    }
    if (run > 0) visit(std::span<const std::string_view>(views, run * width));
    visited += run;
    current_ = first + run;
    if (*status != Status::kOk) break;
  }
  return visited;
}

Status Table::FindEqual(std::string_view field, const Value& value, bool* found) {
  *found = false;
  int field_index = schema_.IndexOf(field);
  if (field_index < 0) return Status::kNotFound;
  bool is_int = schema_.fields()[field_index].type == FieldType::kInteger;
  if (is_int != std::holds_alternative<std::int32_t>(value)) return Status::kInvalidArgument;
  if (current_ >= count()) return Status::kOk;
  auto& index = indexes_[field_index];
  try {
    if (!index) {
      // The index holds no keys, only where records lie, so it reads records to build and to compare;
      // a record that cannot be read ends the find with the read's failure.
      BeforeAllocating(FieldIndex::BytesFor(count()));
      index = std::make_unique<FieldIndex>(
          [this, field_index, is_int](std::uint32_t position) {
            IndexKey key;
            const std::uint8_t* record = RecordOrThrow(position);
            if (is_int) {
              key.integer = schema_.IntAt(record, field_index);
            } else {
              key.text = schema_.TextAt(record, field_index);
            }
            return key;
          },
          [this](std::size_t bytes) { BeforeAllocating(bytes); }, count());
    }
    IndexKey key;
    if (is_int) {
      key.integer = std::get<std::int32_t>(value);
    } else {
      key.text = std::get<std::string>(value);
    }
    std::uint32_t position = index->FindFrom(key, current_);
    if (position != FieldIndex::kNone) {
      current_ = position;
      *found = true;
    }
  } catch (const UnreadableRecord& unreadable) {
    return unreadable.status;
  }
  return Status::kOk;
}

Status Table::SetPassword(std::string_view password, std::optional<Cipher>& derived,
                          const RewriteProgress& progress) {
  if (Status s = CanChange(); s != Status::kOk) return s;
  return Guarded([&]() -> Status {
    if (password == "?") return Status::kInvalidArgument;
    // A password change cannot wait for the batch: the rewrite takes what is committed so far.
    if (Status s = file_->Commit(); s != Status::kOk) {
      if (*batch_depth_ > 0) batch_failure_ = s;
      Recover();
      return s;
    }
    if (password.empty() && !file_->cipher().encrypted) return Status::kOk;
    // Told before the key derivation, so that a caller who stops now is not kept waiting by it.
    if (progress && !progress(name_, 0, count())) return Status::kCancelled;
    // Tables given one password share one key derivation, the slow part of a password change.
    if (!derived) {
      Cipher cipher;
      if (Status s = MakeCipher(password, options_.kdf_iterations, &cipher); s != Status::kOk) return s;
      derived = cipher;
    }
    return Rewrite(*derived, progress);
  });
}

void Table::MaybeCompact() {
  std::uint64_t log = file_->log_bytes();
  // Each live record costs its bytes plus an operation code; the rest of the log is dead.
  std::uint64_t live = live_bytes_ + count() + 2ull * marked_;
  if (log <= options_.compact_min_bytes || live * 2 >= log) return;
  Cipher cipher = file_->cipher();
  // The change is committed whatever happens here: on failure the old file stays in use, and a
  // handle lost on the way is found again by Restore.
  try {
    Rewrite(cipher);
  } catch (const std::bad_alloc&) {
    if (lost_file_) {
      stale_ = true;
      Restore();
    }
  }
}

Status Table::RewriteInto(TableFile& target, const RewriteProgress& progress) {
  // Often enough for a bar to move smoothly, rarely enough to cost nothing beside the writing.
  constexpr std::uint32_t kRecordsPerReport = 1024;
  auto& ops = target.ops();
  AppendSchemaOp(schema_, ops);
  for (std::uint32_t i = 0; i < count(); ++i) {
    if (progress && i > 0 && i % kRecordsPerReport == 0 && !progress(name_, i, count()))
      return Status::kCancelled;
    // Through the scan's window: the rewrite reads every record in table order.
    std::span<const std::uint8_t> record;
    Status s = file_->ScanRecord(addresses_[i] & ~kMarked, true, &record);
    if (s == Status::kOk && !schema_.IsWellFormed(record)) s = Status::kDamaged;
    if (s != Status::kOk) return s;
    ops.push_back(kOpAdd);
    AppendVarint(ops, record.size());
    AppendBytes(ops, record.data(), record.size());
    if (IsMarked(i)) {
      ops.push_back(kOpDelete);
      AppendVarint(ops, i);
    }
    if (Status s = target.FlushIfLarge(); s != Status::kOk) return s;
  }
  if (progress && !progress(name_, count(), count())) return Status::kCancelled;
  return target.Commit();
}

Status Table::Rewrite(const Cipher& cipher, const RewriteProgress& progress) {
  std::string temp = path_ + ".new";
  std::unique_ptr<TableFile> fresh;
  Status s;
  try {
    std::unique_ptr<File> temp_file;
    s = FromIo(fs_.Open(temp, OpenMode::kCreateOrTruncate, &temp_file));
    if (s != Status::kOk) return s;
    s = TableFile::StartNew(std::move(temp_file), cipher, &fresh);
    if (s == Status::kOk) s = RewriteInto(*fresh, progress);
  } catch (const std::bad_alloc&) {
    s = Status::kOutOfMemory;
  }
  if (s != Status::kOk) {
    fresh.reset();
    fs_.Remove(temp);
    if (s == Status::kOutOfMemory) throw std::bad_alloc();
    return s;
  }
  fresh->ReleaseFile().reset();
  // Windows will not replace a file that is open, so the old handle goes first and the lock with
  // it, briefly.
  file_->ReleaseFile().reset();
  try {
    s = FromIo(fs_.Replace(temp, path_));
    if (s != Status::kOk) fs_.Remove(temp);
    std::unique_ptr<File> reopened;
    Status reopen = FromIo(fs_.Open(path_, OpenMode::kReadWrite, &reopened));
    if (reopen != Status::kOk) {
      broken_ = true;
      return reopen;
    }
    if (s == Status::kOk) {
      fresh->AdoptFile(std::move(reopened));
      file_ = std::move(fresh);
      // Every record now lies elsewhere; reading the new file finds where.
      Recover();
    } else {
      file_->AdoptFile(std::move(reopened));
    }
  } catch (const std::bad_alloc&) {
    // Without a handle the table cannot go on; Restore opens whichever file is in place, so any
    // handle already taken is let go first, or its lock would keep Restore out.
    lost_file_ = true;
    spare_ = std::move(fresh);
    if (file_) file_->ReleaseFile().reset();
    throw;
  }
  return s;
}

}  // namespace vellumark::store
