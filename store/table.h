#pragma once
// One open table: its records in memory, its log file, its indexes and its current record.
// Every change is applied to memory and appended to the log as an operation; the same
// operations replayed from the file rebuild the table on open.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/field_index.h"
#include "store/record_arena.h"
#include "store/record_codec.h"
#include "store/record_store.h"
#include "store/table_file.h"

namespace vellumark::store {

class Table {
 public:
  // Writes a new empty table file; fails with kExists when the path is taken.
  static Status Create(FileSystem& fs, std::string_view path, std::span<const FieldDef> fields);
  // `batch_depth` is the store's batch counter: while it is above 0, changes wait for CommitBatch.
  static Status Open(FileSystem& fs, const StoreOptions& options, const int* batch_depth,
                     std::string_view path, bool read_only, std::string_view password,
                     std::unique_ptr<Table>* out);
  ~Table();

  const std::string& name() const { return name_; }
  const std::string& full_path() const { return full_path_; }
  const Schema& schema() const { return schema_; }

  std::uint32_t count() const { return static_cast<std::uint32_t>(refs_.size()); }
  std::uint32_t current() const { return current_; }
  void set_current(std::uint32_t position) { current_ = position < count() ? position : count(); }
  // The current record's bytes, or nullptr when there is none.
  const std::uint8_t* CurrentRecord() const { return current_ < count() ? RecordAt(current_) : nullptr; }

  Status Add(std::span<const Value> values);
  Status Write(std::span<const std::pair<std::string_view, Value>> fields);
  Status DeleteCurrent();
  Status Purge();
  Status Clear();
  // `derived` carries a cipher between the tables of one password change: empty, it receives the one
  // made here; filled, it is used as it is, so several tables cost one key derivation.
  Status SetPassword(std::string_view password, std::optional<Cipher>& derived);

  bool Find(const std::function<bool(const RecordView&)>& condition);
  Status FindEqual(std::string_view field, const Value& value, bool* found);
  // RecordStore::ScanTexts with 1 to kMaxScanFields valid positions.
  std::uint32_t ScanTexts(std::span<const int> positions,
                          const std::function<void(std::span<const std::string_view>)>& visit);

  // Makes the changes of the ending batch durable; the failure's status when the batch failed on
  // the way.
  Status CommitBatch();

  // True after an allocation failure left memory unlike the file and reloading could not finish;
  // the table then shows no records until Restore succeeds.
  bool stale() const { return stale_; }
  // Reloads the table from its file if an allocation failure left it stale; true when it is usable.
  bool Restore();

 private:
  Table(FileSystem& fs, const StoreOptions& options, const int* batch_depth);

  const std::uint8_t* RecordAt(std::uint32_t position) const { return arena_.Get(refs_[position]).data(); }
  bool IsMarked(std::uint32_t position) const { return (refs_[position] & kMarked) != 0; }

  Status CanChange() const;
  // Runs a change; an allocation failure inside it becomes kOutOfMemory, and memory goes back to
  // what the file holds, so a half-applied change is never seen.
  template <typename Change>
  Status Guarded(Change change);
  void AfterAllocationFailure();
  // Commits now, or outside of a batch, streams the log; on failure memory returns to the file.
  Status FinishChange();
  void Recover();
  void ResetMemory();
  bool ApplyPayload(std::span<const std::uint8_t> payload);

  // The changes themselves, shared by live calls and replay.
  bool ApplyAdd(std::span<const std::uint8_t> record);
  void ApplyWrite(std::uint32_t position, std::span<const std::uint8_t> record);
  void ApplyPurge();
  void ApplyClear();

  void MaybeCompact();
  // Writes the table afresh under `cipher` into a temporary file and puts it in place.
  Status Rewrite(const Cipher& cipher);
  Status RewriteInto(TableFile& target);

  static constexpr RecordArena::Ref kMarked = RecordArena::Ref{1} << 62;

  FileSystem& fs_;
  const StoreOptions& options_;
  const int* batch_depth_;
  std::string path_;
  std::string full_path_;
  std::string name_;
  bool read_only_ = false;
  bool broken_ = false;        // the file could not be reopened after a rewrite; changes fail
  Status batch_failure_ = Status::kOk;  // why the current batch failed; the rest of it is refused
  bool stale_ = false;                 // memory does not match the file; Restore reloads it
  // The file handle was lost in the middle of a rewrite; Restore opens the file again. `spare_`
  // holds the rewritten file's keys, in case the rewrite was already in place.
  bool lost_file_ = false;
  std::unique_ptr<TableFile> spare_;

  Schema schema_;
  bool have_schema_ = false;
  RecordArena arena_;
  std::vector<RecordArena::Ref> refs_;  // in table order; kMarked flags a deleted record
  std::uint32_t marked_ = 0;
  std::uint32_t current_ = 0;
  std::vector<std::unique_ptr<FieldIndex>> indexes_;  // per field, built on first FindEqual
  std::unique_ptr<TableFile> file_;
  std::vector<std::uint8_t> scratch_;
};

// The name a table is selected by: its file name without directory and extension.
std::string TableNameOf(std::string_view path);

}  // namespace vellumark::store
