/*
 * Runs the benchmark's work on SQLite: one table, filetag, with three text columns, kept in a file
 * under the given directory whose name depends on the SqliteSetup. BulkAppend rebuilds that file
 * from scratch and times a single transaction of prepared inserts. OpenAndCount reopens the file
 * and leaves the connection open, and the finds and DurableAdd then use that connection. Prepared
 * statements live in Statement members, are created on first use and are finalized by Close before
 * the connection closes. Each failure goes through Fail, which keeps SQLite's message for
 * LastError.
 */
#include "sqlite_engine.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "common/stopwatch.h"

namespace vellumark::bench {
namespace {

// SQL is UTF-8 (column names included), while narrow literals here are code page 936: spell SQL as
// u8 literals. The values stay 936 bytes, bound as text: SQLite stores and compares them byte for
// byte, which is all an equality find needs.
const char* Sql(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Owns one prepared statement and finalizes it on destruction, on Prepare and on Reset, so the
// same object can be prepared again; copying is deleted so two owners never finalize one handle.
class Statement {
 public:
  Statement() = default;
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // A length of -1 reads the SQL up to its terminating NUL; on failure SQLite leaves the handle
  // null, so operator bool reports false and the next Find prepares again.
  bool Prepare(sqlite3* db, const char* sql) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    return sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) == SQLITE_OK;
  }
  // Unlike sqlite3_reset this drops the statement entirely; sqlite3_close reports busy while
  // statements are unfinalized, so Close calls this first.
  void Reset() {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
  }
  sqlite3_stmt* get() const { return statement_; }
  explicit operator bool() const { return statement_ != nullptr; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

class SqliteEngine final : public Engine {
 public:
  // Each setup gets its own file under the directory, so the three setups can be benchmarked side
  // by side without overwriting one another.
  SqliteEngine(const std::string& directory, SqliteSetup setup)
      : setup_(setup), path_((std::filesystem::path(directory) / FileName(setup)).string()) {}
  ~SqliteEngine() override { Close(); }

  const char* Name() const override {
    switch (setup_) {
      case SqliteSetup::kIndexed:
        return "sqlite";
      case SqliteSetup::kIndexedLargeCache:
        return "sqlite-cache256m";
      case SqliteSetup::kNoIndex:
        break;
    }
    return "sqlite-noindex";
  }
  // kNoIndex reports false, and store_bench skips non-indexed engines in open, find and write, so
  // that setup is measured only on bulk append.
  bool Indexed() const override { return setup_ != SqliteSetup::kNoIndex; }

  // The old database and its rollback journal are removed first, so the table is always created
  // fresh; creating the schema and indexes is left out of the timing, but the indexes exist before
  // any row, so keeping them current is part of the timed inserts.
  bool BulkAppend(std::uint32_t count, double* seconds) override {
    Close();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    std::filesystem::remove(path_ + "-journal", ignored);
    if (!OpenDatabase(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) return false;
    if (!Exec(Sql(u8"CREATE TABLE filetag(hash TEXT, 路径 TEXT, 标签 TEXT)"))) return false;
    if (Indexed() && !(Exec(Sql(u8"CREATE INDEX filetag_hash ON filetag(hash)")) &&
                       Exec(Sql(u8"CREATE INDEX filetag_path ON filetag(路径)")))) {
      return false;
    }
    *seconds = 0;
    Stopwatch begin;
    // All rows go into one explicit transaction; without BEGIN each INSERT would commit and sync
    // on its own, as DurableAdd does.
    if (!Exec("BEGIN") || !PrepareInsert()) return false;
    *seconds += begin.Seconds();
    FileTagRecordChunks chunks(count);
    // Next returns an empty chunk once count records have been made, which ends the loop;
    // generating a chunk falls outside its stopwatch.
    for (const std::vector<FileTagRecord>* chunk = &chunks.Next(); !chunk->empty(); chunk = &chunks.Next()) {
      Stopwatch stopwatch;
      for (const FileTagRecord& record : *chunk) {
        if (!Insert(record)) return false;
      }
      *seconds += stopwatch.Seconds();
    }
    Stopwatch commit;
    if (!Exec("COMMIT")) return false;
    *seconds += commit.Seconds();
    // Closing finalizes insert_ and releases the file, so FileBytes and the next open see the
    // finished table.
    Close();
    return true;
  }

  // Opens without CREATE, so a missing file fails with -1 instead of producing an empty table; the
  // connection stays open for the finds and writes that follow.
  std::int64_t OpenAndCount() override {
    Close();
    if (!OpenDatabase(SQLITE_OPEN_READWRITE)) return -1;
    Statement count;
    if (!count.Prepare(db_, "SELECT count(*) FROM filetag") || sqlite3_step(count.get()) != SQLITE_ROW) {
      Fail();
      return -1;
    }
    return sqlite3_column_int64(count.get(), 0);
  }

  // LIMIT 1 stops at the first matching row, and ?1 is bound to the key.
  bool FindByHash(std::string_view hash, std::string* tags) override {
    return Find(find_by_hash_, Sql(u8"SELECT 标签 FROM filetag WHERE hash = ?1 LIMIT 1"), hash, tags);
  }
  bool FindByPath(std::string_view path, std::string* tags) override {
    return Find(find_by_path_, Sql(u8"SELECT 标签 FROM filetag WHERE 路径 = ?1 LIMIT 1"), path, tags);
  }

  // Close resets insert_, so the first DurableAdd after OpenAndCount prepares it again.
  bool DurableAdd(const FileTagRecord& record) override {
    // Autocommit: each INSERT is its own transaction, synced before it returns.
    return (insert_ || PrepareInsert()) && Insert(record);
  }

  // Statements are finalized before the connection closes; db_ is set to null, so calling this
  // again does nothing.
  void Close() override {
    insert_.Reset();
    find_by_hash_.Reset();
    find_by_path_.Reset();
    if (db_ != nullptr) sqlite3_close(db_);
    db_ = nullptr;
  }

  // Counts only the main database file, not the journal; a missing file gives 0.
  std::uint64_t FileBytes() const override {
    std::error_code error;
    auto size = std::filesystem::file_size(path_, error);
    return error ? 0 : size;
  }

  std::string LastError() const override { return error_; }

 private:
  bool OpenDatabase(int flags) {
    if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) return Fail();
    // The default rollback journal with full syncs: a commit is durable when it returns, as ours.
    if (!Exec("PRAGMA synchronous = FULL")) return false;
    // A negative cache_size is in KiB, so -262144 asks for 262144 KiB, which is 256 MiB.
    return setup_ != SqliteSetup::kIndexedLargeCache || Exec("PRAGMA cache_size = -262144");
  }

  static const char* FileName(SqliteSetup setup) {
    switch (setup) {
      case SqliteSetup::kIndexed:
        return "filetag.sqlite";
      case SqliteSetup::kIndexedLargeCache:
        return "filetag_cache.sqlite";
      case SqliteSetup::kNoIndex:
        break;
    }
    return "filetag_noindex.sqlite";
  }

  bool Exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK || Fail();
  }

  bool PrepareInsert() {
    return insert_.Prepare(db_, Sql(u8"INSERT INTO filetag(hash, 路径, 标签) VALUES (?1, ?2, ?3)")) || Fail();
  }

  // The statement is reset right after the step, whatever the result, so it can be bound and
  // stepped again on the next call.
  bool Insert(const FileTagRecord& record) {
    sqlite3_stmt* insert = insert_.get();
    Bind(insert, 1, record.hash);
    Bind(insert, 2, record.path);
    Bind(insert, 3, record.tags);
    const int step = sqlite3_step(insert);
    sqlite3_reset(insert);
    return step == SQLITE_DONE || Fail();
  }

  // A step that yields no row returns false without calling Fail, so a miss leaves error_
  // unchanged. The text is copied using the byte count SQLite reports, since the column pointer is
  // only valid until the reset.
  bool Find(Statement& statement, const char* sql, std::string_view key, std::string* tags) {
    if (!statement && !statement.Prepare(db_, sql)) return Fail();
    sqlite3_stmt* query = statement.get();
    Bind(query, 1, key);
    const bool found = sqlite3_step(query) == SQLITE_ROW;
    if (found) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
      tags->assign(text, static_cast<std::size_t>(sqlite3_column_bytes(query, 0)));
    }
    sqlite3_reset(query);
    return found;
  }

  // SQLITE_STATIC makes SQLite use the caller's bytes without copying them; Insert and Find step
  // before returning, while the record or key still lives.
  static void Bind(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }

  // Records the reason; always false so callers can return it.
  bool Fail() {
    error_ = db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open database";
    return false;
  }

  SqliteSetup setup_;
  std::string path_;
  // Null whenever the engine is closed; Fail uses this to choose its message.
  sqlite3* db_ = nullptr;
  Statement insert_;
  Statement find_by_hash_;
  Statement find_by_path_;
  std::string error_;
};

}  // namespace

std::unique_ptr<Engine> MakeSqliteEngine(const std::string& directory, SqliteSetup setup) {
  return std::make_unique<SqliteEngine>(directory, setup);
}

}  // namespace vellumark::bench
