#include "store/record_store.h"

#include <vector>

#include "store/platform/file_system.h"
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
  }
  return "unknown";
}

RecordStore::RecordStore() : RecordStore(StoreOptions{}) {}

RecordStore::RecordStore(const StoreOptions& options) : options_(options) {
  if (options_.file_system == nullptr) options_.file_system = &PlatformFileSystem();
}

RecordStore::~RecordStore() { CloseAll(); }

Status RecordStore::CreateTable(std::string_view path, std::span<const FieldDef> fields) {
  last_status_ = Table::Create(*options_.file_system, path, fields);
  return last_status_;
}

Status RecordStore::OpenTable(std::string_view path, bool read_only, std::string_view password) {
  if (IsOpen(path)) return last_status_ = Status::kAlreadyOpen;
  std::unique_ptr<Table> table;
  last_status_ =
      Table::Open(*options_.file_system, options_, &batch_depth_, path, read_only, password, &table);
  if (last_status_ != Status::kOk) return last_status_;
  tables_.push_back(std::move(table));
  current_ = tables_.back().get();
  return Status::kOk;
}

bool RecordStore::Select(std::string_view name) {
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
  std::string full = options_.file_system->FullPath(path);
  for (const auto& table : tables_) {
    if (table->full_path() == full) return true;
  }
  return false;
}

bool RecordStore::IsEncrypted(std::string_view path) const {
  std::unique_ptr<File> file;
  if (options_.file_system->Open(path, OpenMode::kRead, &file) != IoStatus::kOk) {
    last_status_ = Status::kNotFound;
    return false;
  }
  bool encrypted = false;
  last_status_ = ReadHeaderFlags(*file, &encrypted);
  return last_status_ == Status::kOk && encrypted;
}

void RecordStore::CloseAll() {
  // Changes of an unfinished batch are committed rather than lost.
  if (batch_depth_ > 0) {
    for (auto& table : tables_) table->CommitBatch();
  }
  tables_.clear();
  current_ = nullptr;
}

std::int32_t RecordStore::RecordCount() const {
  return current_ == nullptr ? 0 : static_cast<std::int32_t>(current_->count());
}

bool RecordStore::GoFirst() {
  if (current_ == nullptr) return false;
  current_->set_current(0);
  return current_->count() > 0;
}

bool RecordStore::Skip() {
  if (current_ == nullptr || current_->current() >= current_->count()) return false;
  current_->set_current(current_->current() + 1);
  return current_->current() < current_->count();
}

bool RecordStore::AtEnd() const { return current_ == nullptr || current_->CurrentRecord() == nullptr; }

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
  const std::uint8_t* record = current_->CurrentRecord();
  if (record == nullptr) {
    last_status_ = Status::kNotFound;
    if (schema.fields()[index].type == FieldType::kInteger) return std::int32_t{0};
    return std::string();
  }
  last_status_ = Status::kOk;
  return schema.ValueAt(record, index);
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
  return ReadTextViewAt(current_->schema().IndexOf(field) + 1);
}

std::string_view RecordStore::ReadTextViewAt(int position) const {
  if (current_ == nullptr) {
    last_status_ = Status::kNoCurrentTable;
    return {};
  }
  const Schema& schema = current_->schema();
  const std::uint8_t* record = current_->CurrentRecord();
  if (position < 1 || position > schema.size() || record == nullptr) {
    last_status_ = Status::kNotFound;
    return {};
  }
  last_status_ = Status::kOk;
  return schema.TextAt(record, position - 1);
}

int RecordStore::FieldPosition(std::string_view field) const {
  return current_ == nullptr ? 0 : current_->schema().IndexOf(field) + 1;
}

int RecordStore::FieldCount() const { return current_ == nullptr ? 0 : current_->schema().size(); }

std::string RecordStore::FieldName(int position) const {
  if (current_ == nullptr || position < 1 || position > current_->schema().size()) return {};
  return current_->schema().fields()[position - 1].name;
}

std::vector<FieldDef> RecordStore::Fields() const {
  if (current_ == nullptr) return {};
  return current_->schema().fields();
}

bool RecordStore::Write(std::initializer_list<std::pair<std::string_view, Value>> fields) {
  if (current_ == nullptr) {
    last_status_ = Status::kNoCurrentTable;
    return false;
  }
  last_status_ =
      current_->Write(std::span<const std::pair<std::string_view, Value>>(fields.begin(), fields.size()));
  return last_status_ == Status::kOk;
}

bool RecordStore::Add(std::span<const Value> values) {
  if (current_ == nullptr) {
    last_status_ = Status::kNoCurrentTable;
    return false;
  }
  last_status_ = current_->Add(values);
  return last_status_ == Status::kOk;
}

bool RecordStore::Find(const std::function<bool(const RecordView&)>& condition) {
  if (current_ == nullptr) {
    last_status_ = Status::kNoCurrentTable;
    return false;
  }
  last_status_ = Status::kOk;
  return current_->Find(condition);
}

std::int32_t RecordStore::ScanTexts(std::span<const int> positions,
                                    const std::function<void(std::span<const std::string_view>)>& visit) {
  if (current_ == nullptr) {
    last_status_ = Status::kNoCurrentTable;
    return 0;
  }
  std::vector<int> indexes;
  indexes.reserve(positions.size());
  for (int position : positions) {
    if (position < 1 || position > current_->schema().size()) break;
    indexes.push_back(position - 1);
  }
  if (indexes.empty() || indexes.size() != positions.size()) {
    last_status_ = Status::kNotFound;
    return 0;
  }
  last_status_ = Status::kOk;
  return static_cast<std::int32_t>(current_->ScanTexts(indexes, visit));
}

bool RecordStore::FindEqual(std::string_view field, const Value& value) {
  if (current_ == nullptr) {
    last_status_ = Status::kNoCurrentTable;
    return false;
  }
  bool found = false;
  last_status_ = current_->FindEqual(field, value, &found);
  return found;
}

bool RecordStore::DeleteCurrent() {
  last_status_ = current_ == nullptr ? Status::kNoCurrentTable : current_->DeleteCurrent();
  return last_status_ == Status::kOk;
}

bool RecordStore::Purge() {
  last_status_ = current_ == nullptr ? Status::kNoCurrentTable : current_->Purge();
  return last_status_ == Status::kOk;
}

bool RecordStore::Clear() {
  last_status_ = current_ == nullptr ? Status::kNoCurrentTable : current_->Clear();
  return last_status_ == Status::kOk;
}

Status RecordStore::SetPassword(std::string_view password) {
  last_status_ = current_ == nullptr ? Status::kNoCurrentTable : current_->SetPassword(password);
  return last_status_;
}

Status RecordStore::BeginBatch() {
  ++batch_depth_;
  return Status::kOk;
}

Status RecordStore::EndBatch() {
  if (batch_depth_ == 0 || --batch_depth_ > 0) return Status::kOk;
  Status result = Status::kOk;
  for (auto& table : tables_) {
    Status s = table->CommitBatch();
    if (result == Status::kOk) result = s;
  }
  return last_status_ = result;
}

RecordStore::Batch::Batch(RecordStore& store) : store_(&store) { store_->BeginBatch(); }

RecordStore::Batch::~Batch() { Commit(); }

Status RecordStore::Batch::Commit() {
  if (done_) return Status::kOk;
  done_ = true;
  return store_->EndBatch();
}

}  // namespace vellumark::store
