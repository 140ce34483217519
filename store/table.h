#pragma once
// One open table: where each record lies in its log file, its indexes and its current record.
// Every change is appended to the log as an operation and noted in memory; the same operations
// replayed from the file rebuild the table on open. Records themselves stay in the file and are
// read on demand, so memory grows by a few bytes per record, not by the records' texts.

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

  std::uint32_t count() const { return static_cast<std::uint32_t>(addresses_.size()); }
  std::uint32_t current() const { return current_; }
  void set_current(std::uint32_t position) { current_ = position < count() ? position : count(); }
  // The current record's bytes, valid until the next read of a record of this table or its next
  // change; kNotFound when there is no current record, or why it cannot be read.
  Status ReadCurrent(std::span<const std::uint8_t>* record) const {
    return current_ < count() ? ReadRecord(current_, record) : Status::kNotFound;
  }
  // Memory the table holds for its records' places and its indexes: what grows with the records.
  // Its read buffers are left out; they are bounded by the largest record, not by the count.
  std::size_t memory_bytes() const;

  Status Add(std::span<const Value> values);
  Status Write(std::span<const std::pair<std::string_view, Value>> fields);
  Status DeleteCurrent();
  Status Purge();
  Status Clear();
  // `derived` carries a cipher between the tables of one password change: empty, it receives the one
  // made here; filled, it is used as it is, so several tables cost one key derivation.
  // `progress`, when set, hears how the rewrite goes and may stop it (RecordStore::RewriteProgress).
  Status SetPassword(std::string_view password, std::optional<Cipher>& derived,
                     const RewriteProgress& progress = {});

  // `status` receives why a record could not be read, when one could not.
  bool Find(const std::function<bool(const RecordView&)>& condition, Status* status);
  Status FindEqual(std::string_view field, const Value& value, bool* found);
  // RecordStore::ScanTexts with 1 to kMaxScanFields valid positions; `status` receives kOk, or why
  // a record could not be read, where the scan stopped.
  std::uint32_t ScanTexts(std::span<const int> positions,
                          const std::function<void(std::span<const std::string_view>)>& visit,
                          Status* status);

  // A find inside a batch that failed for want of memory or a readable file fails the batch: the
  // changes the caller made so far are dropped and the rest is refused, so a batch that stands for
  // one action never commits half of it, decided on a failed look-up.
  void AfterFailedRead(Status status);

  // Makes the changes of the ending batch durable; the failure's status when the batch failed on
  // the way, and then the table is back at its last commit.
  Status CommitBatch();
  // Drops the changes of the ending batch: memory and file go back to the last commit.
  void RollbackBatch();

  // True after an allocation failure left memory unlike the file and reloading could not finish;
  // the table then shows no records until Restore succeeds.
  bool stale() const { return stale_; }
  // Reloads the table from its file if an allocation failure left it stale; true when it is usable.
  bool Restore();

 private:
  Table(FileSystem& fs, const StoreOptions& options, const int* batch_depth);

  // Thrown where a record an index needs cannot be read, and caught where the operation ends.
  struct UnreadableRecord {
    Status status;
  };

  // Reads the record at `position` from the file, whole and well formed, or says why it cannot.
  Status ReadRecord(std::uint32_t position, std::span<const std::uint8_t>* record) const;
  // The record's bytes; std::bad_alloc or UnreadableRecord when it cannot be read.
  const std::uint8_t* RecordOrThrow(std::uint32_t position) const;
  // Throws std::bad_alloc when `bytes` more would take the table past the options' memory limit.
  void BeforeAllocating(std::size_t bytes) const;
  bool IsMarked(std::uint32_t position) const { return (addresses_[position] & kMarked) != 0; }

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
  bool ApplyPayload(std::span<const std::uint8_t> payload, std::uint64_t address);

  // The changes themselves, shared by live calls and replay; `address` is where the record's
  // length prefix lies in the log.
  bool ApplyAdd(std::uint64_t address, std::size_t record_size);
  void ApplyWrite(std::uint32_t position, std::uint64_t address, std::size_t record_size);
  // Appends an operation that carries a record, and returns the address of that record.
  std::uint64_t AppendRecordOp(std::uint8_t op, const std::uint32_t* position);
  void ApplyPurge();
  void ApplyClear();

  void MaybeCompact();
  // Writes the table afresh under `cipher` into a temporary file and puts it in place.
  Status Rewrite(const Cipher& cipher, const RewriteProgress& progress = {});
  Status RewriteInto(TableFile& target, const RewriteProgress& progress);

  static constexpr std::uint64_t kMarked = std::uint64_t{1} << 63;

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
  std::vector<std::uint64_t> addresses_;  // in table order; kMarked flags a deleted record
  std::uint64_t live_bytes_ = 0;          // bytes of live records in the log, for compaction
  std::uint32_t marked_ = 0;
  std::uint32_t current_ = 0;
  std::vector<std::unique_ptr<FieldIndex>> indexes_;  // per field, built on first FindEqual
  std::unique_ptr<TableFile> file_;
  std::vector<std::uint8_t> scratch_;
};

// The name a table is selected by: its file name without directory and extension.
std::string TableNameOf(std::string_view path);

}  // namespace vellumark::store
