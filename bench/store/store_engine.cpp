/*
 * Runs the benchmark's work on the project's RecordStore, using the file-tag schema and a file
 * name chosen by whether a password is given. BulkAppend recreates the table and adds every record
 * inside one Batch that it commits at the end. OpenAndCount builds a fresh RecordStore, which the
 * finds and DurableAdd then use until Close destroys it. Each non-kOk Status is turned into text
 * by Check for LastError.
 */
#include "store_engine.h"

#include <array>
#include <cstdio>
#include <vector>

#include "common/stopwatch.h"
#include "store/record_store.h"

namespace vellumark::bench {
namespace {

using store::FieldDef;
using store::FieldType;
using store::RecordStore;
using store::Status;
using store::Value;

// The file-tag table as the program creates it.
const std::array<FieldDef, 3> kFields = {
    FieldDef{"hash", FieldType::kText, 32},
    FieldDef{"路径", FieldType::kText, 200},
    FieldDef{"标签", FieldType::kText, 512},
};

std::string JoinPath(const std::string& directory, const char* file) {
#ifdef _WIN32
  return directory + "\\" + file;
#else
  return directory + "/" + file;
#endif
}

class StoreEngine final : public Engine {
 public:
  // An empty password picks the plain file and any other picks the encrypted one, so both variants
  // can sit in one directory.
  StoreEngine(const std::string& directory, const std::string& password)
      : password_(password),
        path_(JoinPath(directory, password.empty() ? "filetag.edb" : "filetag_aes.edb")) {}

  const char* Name() const override { return password_.empty() ? "vellumark" : "vellumark-aes"; }

  // The old file is removed and any failure, such as a missing file, is ignored; the password is
  // set after the table is opened and before any record is added.
  bool BulkAppend(std::uint32_t count, double* seconds) override {
    Close();
    std::remove(path_.c_str());
    store_ = std::make_unique<RecordStore>();
    if (!Check(store_->CreateTable(path_, kFields)) || !Check(store_->OpenTable(path_))) return false;
    if (!password_.empty() && !Check(store_->SetPassword(password_))) return false;
    // Values built beforehand, a chunk at a time: the figure is the store's work, not the copying
    // of strings.
    *seconds = 0;
    std::vector<std::array<Value, 3>> rows;
    RecordStore::Batch batch(*store_);
    FileTagRecordChunks chunks(count);
    for (const std::vector<FileTagRecord>* chunk = &chunks.Next(); !chunk->empty(); chunk = &chunks.Next()) {
      rows.clear();
      // Rows are converted to Values before the stopwatch starts, so only the Add calls are timed.
      for (const FileTagRecord& record : *chunk) rows.push_back({record.hash, record.path, record.tags});
      Stopwatch stopwatch;
      for (const auto& row : rows) {
        if (!store_->Add(row)) return Check(store_->last_status());
      }
      *seconds += stopwatch.Seconds();
    }
    Stopwatch commit;
    // The single commit of the batch is timed and added to the total.
    if (!Check(batch.Commit())) return false;
    *seconds += commit.Seconds();
    Close();
    return true;
  }

  std::int64_t OpenAndCount() override {
    Close();
    store_ = std::make_unique<RecordStore>();
    // Returns -1 if opening fails, with the status kept in error_.
    if (!Check(store_->OpenTable(path_, false, password_))) return -1;
    return store_->RecordCount();
  }

  // The callers' pattern: go to the first record, find, then read the tags of the found record.
  bool FindByHash(std::string_view hash, std::string* tags) override { return Find("hash", hash, tags); }
  bool FindByPath(std::string_view path, std::string* tags) override { return Find("路径", path, tags); }

  // Returns false when no store is open, that is, before OpenAndCount or after Close.
  bool DurableAdd(const FileTagRecord& record) override {
    return store_ != nullptr &&
           (store_->Add({record.hash, record.path, record.tags}) || Check(store_->last_status()));
  }

  void Close() override { store_.reset(); }

  // Measures the size by seeking to the end; if ftell fails and returns a negative value, 0 is
  // reported.
  std::uint64_t FileBytes() const override {
    std::FILE* file = std::fopen(path_.c_str(), "rb");
    if (file == nullptr) return 0;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size < 0 ? 0 : static_cast<std::uint64_t>(size);
  }

  std::string LastError() const override { return error_; }

 private:
  // On a miss, tags is left untouched; on a hit, 标签 is read from the record the find moved to.
  bool Find(std::string_view field, std::string_view key, std::string* tags) {
    if (store_ == nullptr) return false;
    store_->GoFirst();
    if (!store_->FindEqual(field, Value(std::string(key)))) return false;
    *tags = store_->ReadText("标签");
    return true;
  }

  // Keeps the reason of a failure; true only for kOk.
  bool Check(Status status) {
    if (status == Status::kOk) return true;
    error_ = store::StatusName(status);
    return false;
  }

  std::string password_;
  std::string path_;
  std::unique_ptr<RecordStore> store_;
  std::string error_;
};

}  // namespace

std::unique_ptr<Engine> MakeStoreEngine(const std::string& directory, const std::string& password) {
  return std::make_unique<StoreEngine>(directory, password);
}

}  // namespace vellumark::bench
