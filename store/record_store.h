#pragma once
// The record store: named tables of typed records kept in files of our own format.
//
// Every operation works on the current table; each open table keeps its own current record, which
// survives switching tables. A failed selection leaves no table current, and then counts are 0,
// finds are false, reads are empty or 0, and every change does nothing and reports failure.
// Texts are byte strings (code page 936); integers are 32-bit signed.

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

namespace vellumark::store {

class FileSystem;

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
};

class Table;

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
  Value ReadAt(int position) const;  // position from 1
  int FieldCount() const;
  std::string FieldName(int position) const;  // position from 1
  std::vector<FieldDef> Fields() const;

  bool Write(std::initializer_list<std::pair<std::string_view, Value>> fields);
  bool Add(std::span<const Value> values);  // one value per field, in field order
  bool Add(std::initializer_list<Value> values) {
    return Add(std::span<const Value>(values.begin(), values.size()));
  }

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
  Status SetPassword(std::string_view password);

  // Groups changes: each table changed inside commits all-or-nothing, durably, when the outermost
  // batch ends. Without a batch every change is durable when it returns.
  class Batch {
   public:
    explicit Batch(RecordStore& store);
    ~Batch();  // commits if Commit was not called
    Status Commit();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    RecordStore* store_;
    bool done_ = false;
  };

  // Status of the last operation that reported only a flag, for callers that want the reason.
  Status last_status() const { return last_status_; }

 private:
  Status BeginBatch();
  Status EndBatch();
  // The current table, restored first if an allocation failure left it stale; nullptr (and the
  // reason in last_status_) when there is none or memory is still short.
  Table* Usable();

  StoreOptions options_;
  std::vector<std::unique_ptr<Table>> tables_;
  Table* current_ = nullptr;
  int batch_depth_ = 0;
  mutable Status last_status_ = Status::kOk;
};

}  // namespace vellumark::store
