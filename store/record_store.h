#pragma once
// The record store: named tables of typed records kept in files of our own format.
//
// Every operation works on the current table; each open table keeps its own current record, which
// survives switching tables. A failed selection leaves no table current, and then counts are 0,
// finds are false, reads are empty or 0, and every change does nothing and reports failure.
// Texts are byte strings (code page 936); integers are 32-bit signed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "store/file_seam.h"

namespace vellumark::store {

enum class FieldType : std::uint8_t { kInteger = 1, kText = 2 };

struct FieldDef {
  std::string name;  // at most 16 bytes, unique within the table
  FieldType type = FieldType::kText;
  int max_length = 20;  // 1..1024; kept in the schema, texts are stored whole regardless
};

using Value = std::variant<std::int32_t, std::string>;

enum class Status {
  kOk,
  kNotFound,         // no such file, table or field
  kAlreadyOpen,      // a table with the same full path is open
  kWrongPassword,    // the password does not fit the file (either way round)
  kDamaged,          // the file is damaged; it was left untouched
  kLocked,           // another process holds the file for writing
  kIoError,          // the system refused a read, write, flush or replace
  kInvalidArgument,  // bad schema, wrong value count or type, refused password text
  kNoCurrentTable,   // no table is current
  kReadOnly,         // the table was opened read-only
  kExists,           // create found a file already there
  kOutOfMemory,      // memory ran out; the file stays at its last commit and the table reloads from it
  kCancelled,        // the caller's progress asked to stop; the file was left untouched
};

const char* StatusName(Status status);

// Read access to the record a find condition is testing.
class RecordView {
 public:
  virtual ~RecordView() = default;
  virtual std::int32_t Int(std::string_view field) const = 0;       // 0 for a text or unknown field
  virtual std::string_view Text(std::string_view field) const = 0;  // empty for an integer or unknown field
};

struct StoreOptions {
  FileSystem* file_system = nullptr;      // nullptr: the platform's own
  std::uint32_t kdf_iterations = 600000;  // for passwords set from now on; the count is stored per file
  // A table file is rewritten without its dead bytes once they pass half of a log larger than this.
  std::uint64_t compact_min_bytes = 1 << 20;
  // The most memory one open table may hold for its records' places and its indexes, which grow
  // with the records (its read buffers stay small); 0 for no limit but the system's. Past it, the
  // operation that needed more fails with kOutOfMemory as if the system had refused, so that a
  // program can keep room for the rest of its work and tests can run out of memory at a chosen size.
  std::uint64_t memory_limit_bytes = 0;
};

class Table;

inline constexpr std::size_t kMaxScanFields = 8;  // fields one RecordStore::ScanTexts reads

// Told, while a password change rewrites the table `name`, that `written` of its `total` records are
// written so far: at the start, after every run of records and once all are written, before the new
// file takes the old one's place. False stops that table's rewrite, which leaves its file as it was
// and reports kCancelled; the tables after it are not touched and report kCancelled too. It must
// not change the store; it may select tables and read them.
using RewriteProgress =
    std::function<bool(std::string_view name, std::uint32_t written, std::uint32_t total)>;

class RecordStore {
 public:
  RecordStore();
  explicit RecordStore(const StoreOptions& options);
  ~RecordStore();  // closes all tables
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // Tables. A table's name is its file name without directory and extension.
  Status CreateTable(std::string_view path, std::span<const FieldDef> fields);
  Status OpenTable(std::string_view path, bool read_only = false, std::string_view password = {});
  bool Select(std::string_view name);
  bool IsOpen(std::string_view path) const;
  bool IsEncrypted(std::string_view path) const;  // reads only the header of a closed or open file
  void CloseAll();

  // Records of the current table, in the order they were added.
  std::int32_t RecordCount() const;
  bool GoFirst();      // true when the table has a first record
  bool Skip();         // false once past the last record
  // Makes the record at `position` (from 0, in table order) current, as that many skips from the
  // first record would, for a reader that must find its place again after other code moved
  // through the table. False, with no current record, when there is no such record.
  bool GoTo(std::int32_t position);
  bool AtEnd() const;  // true when there is no current record
  // Without a current record a read gives 0 or the empty text by the field's type; an unknown
  // field gives the empty text. ReadInt of a text field is 0, ReadText of an integer field "".
  Value Read(std::string_view field) const;
  std::int32_t ReadInt(std::string_view field) const;
  std::string ReadText(std::string_view field) const;
  // The same text as ReadText without a copy, for scans that read a field of every record. Records
  // stay in the table file, so the view points into the table's read buffer: it stays valid until
  // the next call on the store. Copy what must outlive that.
  std::string_view ReadTextView(std::string_view field) const;
  std::string_view ReadTextViewAt(int position) const;  // position from 1
  // The position (from 1) of a field of the current table, 0 when it has none: a scan looks its
  // fields up once and reads them by position.
  int FieldPosition(std::string_view field) const;
  Value ReadAt(int position) const;  // position from 1
  int FieldCount() const;
  std::string FieldName(int position) const;  // position from 1
  std::vector<FieldDef> Fields() const;

  bool Write(std::initializer_list<std::pair<std::string_view, Value>> fields);
  bool Add(std::span<const Value> values);  // one value per field, in field order
  bool Add(std::initializer_list<Value> values) {
    return Add(std::span<const Value>(values.begin(), values.size()));
  }

  // A read-only scan for callers that read the same text fields of every record, such as the
  // search, with one call per run of records instead of calls per record and field: from the
  // current record to the last, in table order, `visit` gets runs of up to 64 consecutive records,
  // each record as its texts of the fields at `positions` (from 1), in that order; a run of k
  // records is k * positions.size() views. The views are the bytes ReadTextView would give (empty
  // for an integer field), read from the table file in large steps, and last until `visit`
  // returns; `visit` must not change the store. Afterwards no record is current, as after a Skip
  // past the last. The scan allocates nothing but the reading window a table keeps. Returns the
  // number of records visited: 0 without a current table, without positions or with more than
  // kMaxScanFields (kInvalidArgument), or with a position that names no field (kNotFound). A record
  // that cannot be read ends the scan there, as current record, with last_status() saying why.
  std::int32_t ScanTexts(std::span<const int> positions,
                         const std::function<void(std::span<const std::string_view>)>& visit);

  // From the current record forward, the first record the condition holds for becomes current.
  // On no match the current record stays and the result is false.
  bool Find(const std::function<bool(const RecordView&)>& condition);
  // The same result as Find with an equality test on one field, served by an index.
  bool FindEqual(std::string_view field, const Value& value);

  bool DeleteCurrent();  // marks the current record; it stays visible until Purge
  bool Purge();          // drops marked records
  bool Clear();          // drops all records; fields and password stay
  // "" removes encryption; "?" is refused. Rewrites the file and replaces it atomically. Inside a
  // batch it first commits what the batch has changed in this table so far.
  Status SetPassword(std::string_view password, const RewriteProgress& progress = {});
  // The same password for several tables by name, as selecting and setting each in turn would give
  // them, with one key derivation: the tables share salt and key, while every file keeps an id of its
  // own that its tags are bound to. One status per name; a table that is not open is kNotFound and
  // no other table is changed in its place. Leaves the last name's table current, or none.
  std::vector<Status> SetPasswordOfTables(std::span<const std::string_view> names, std::string_view password,
                                          const RewriteProgress& progress = {});

  // Groups the changes of one action so that they happen all or none. Each table changed inside
  // commits atomically and durably when the outermost batch commits; tables are committed one after
  // the other, so a batch that changes two tables is all or nothing per table.
  //
  // The batch fails at its first failed step: a change that reports failure, or a read, find or
  // scan that fails for want of memory or a readable file (kOutOfMemory, kIoError, kDamaged), since
  // the caller went on from an answer it never got. Later changes in it are refused with that
  // status, and Commit puts every table back at its last commit and returns it. A batch that ends
  // without Commit (an early return, an exception) is rolled back the same way.
  //
  // Nested batches: the outermost decides. An inner Commit returns the batch's first failure so far
  // and commits nothing; an inner batch that fails, or ends without Commit (kCancelled), dooms the
  // outer one. Closing the tables inside a batch drops its changes.
  //
  // Without a batch every change is durable when it returns.
  class Batch {
   public:
    explicit Batch(RecordStore& store);
    ~Batch();  // rolls back if Commit was not called
    Status Commit();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    RecordStore* store_;
    bool done_ = false;
  };

  // Memory the open tables hold for their records' places and their indexes;
  // StoreOptions::memory_limit_bytes limits each table's share.
  std::uint64_t MemoryBytes() const;

  // Status of the last operation that reported only a flag, for callers that want the reason.
  Status last_status() const { return last_status_; }

  // Counts the calls that may have changed what the open tables hold: open, close, add, write,
  // delete, purge, clear, set password and the end of a batch, successful or not. Selecting, moving
  // and reading leave it alone, so a reader that lets other code run between two parts of its work
  // learns from it whether what it read so far still belongs to the same tables.
  std::uint64_t change_count() const { return change_count_; }

 private:
  Status BeginBatch();
  // Ends one level of batch; the outermost commits when `commit` holds and nothing failed, and
  // rolls back otherwise.
  Status EndBatch(bool commit);
  // Inside a batch, remembers the first failure, which dooms the batch.
  void FailBatch(Status status) const;
  // The same for a read: only a failure that leaves the caller without an answer counts.
  void FailBatchOnRead() const;
  // Starts a change: counts it, refuses it in a failed batch, and gives the usable current table.
  Table* Changeable();
  // Ends a change: a failure inside a batch dooms it.
  bool Changed(bool ok);
  // The current table, restored first if an allocation failure left it stale; nullptr (and the
  // reason in last_status_) when there is none or memory is still short.
  Table* Usable();

  StoreOptions options_;
  std::vector<std::unique_ptr<Table>> tables_;
  Table* current_ = nullptr;
  int batch_depth_ = 0;
  mutable Status batch_failure_ = Status::kOk;  // the first failed step of the open batch
  std::uint64_t change_count_ = 0;
  mutable Status last_status_ = Status::kOk;
};

}  // namespace vellumark::store
