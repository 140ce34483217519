// The text export of a large file-tag table, natively, beside the sqlite3 command-line tool writing
// the same rows as CSV from a SQLite database, in the same run and into the same folder. Each export
// is timed as the user meets it: ours from the call to the closed file with the table already open,
// the tool's from its start to its exit; both end lines with CR LF. The two outputs are compared once the
// tool's quotes are dropped (it quotes every field with bytes above 0x7F; our export never quotes).
//
//   export_bench [--records N] [--runs R] [--dir D]
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/stopwatch.h"
#include "maintenance/table_export.h"
#include "platform/posix/text_files.h"
#include "store/record_store.h"
#include "store/schemas.h"
#include "synthetic_records.h"

namespace {

using vellumark::bench::Median;

using namespace vellumark;

// Exits at once with status 1. The work folder is not removed on this path.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "export_bench: %s\n", what.c_str());
  std::exit(1);
}

// The table is filled with MakeFileTagRecord(i) for the same i as MakeSqlite, so both exports hold
// the same rows in the same order. All adds sit inside one Batch and are committed once.
void MakeTable(const std::string& path, std::uint32_t records) {
  store::RecordStore maker;
  if (maker.CreateTable(path, store::FileTagTableFields()) != store::Status::kOk ||
      maker.OpenTable(path) != store::Status::kOk) {
    Fail("cannot create " + path);
  }
  store::RecordStore::Batch batch(maker);
  for (std::uint32_t i = 0; i < records; ++i) {
    const bench::FileTagRecord record = bench::MakeFileTagRecord(i);
    if (!maker.Add({record.hash, record.path, record.tags})) Fail("add failed");
  }
  if (batch.Commit() != store::Status::kOk) Fail("commit failed");
}

// SQLite's error text is copied before sqlite3_free releases it. "?" stands in when no text came
// back.
void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "?";
    sqlite3_free(error);
    Fail(message);
  }
}

// All inserts run in one transaction. SQLITE_TRANSIENT makes SQLite copy each text, because
// `record` is destroyed after every pass. The reset lets the one prepared statement be reused.
void MakeSqlite(const std::string& path, std::uint32_t records) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) Fail("cannot create " + path);
  Exec(db, "CREATE TABLE filetag(hash TEXT, path TEXT, tags TEXT)");
  Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO filetag VALUES(?,?,?)", -1, &insert, nullptr) != SQLITE_OK) {
    Fail("cannot prepare");
  }
  for (std::uint32_t i = 0; i < records; ++i) {
    const bench::FileTagRecord record = bench::MakeFileTagRecord(i);
    sqlite3_bind_text(insert, 1, record.hash.data(), static_cast<int>(record.hash.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, record.path.data(), static_cast<int>(record.path.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, record.tags.data(), static_cast<int>(record.tags.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) Fail("insert failed");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT");
  sqlite3_close(db);
}

// A missing or unreadable file gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t records = 1000000;
  int runs = 5;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "vm_export_bench";
  // Flags are read in pairs, so a last flag without a value is ignored. "--runs 0" becomes max(1,
  // 0) = 1 run.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--records") {
      records = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
    } else if (flag == "--runs") {
      runs = std::max(1, std::atoi(argv[i + 1]));
    } else if (flag == "--dir") {
      dir = argv[i + 1];
    } else {
      Fail("usage: export_bench [--records N] [--runs R] [--dir D]");
    }
  }
  // Whatever is already in the folder is deleted first, including one given with --dir.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string table = (dir / "filetag.edb").string();
  const std::string database = (dir / "filetag.sqlite").string();
  const std::string ours = (dir / "filetag.txt").string();
  const std::string theirs = (dir / "filetag.csv").string();

  bench::Stopwatch setup;
  MakeTable(table, records);
  MakeSqlite(database, records);
  std::printf("set-up: %u records in our table and in SQLite, %.1f s\n", records, setup.Seconds());

  store::RecordStore store;
  // The table is opened once, outside the timed loop, so each timing starts with the table already
  // open.
  if (store.OpenTable(table) != store::Status::kOk) Fail("cannot open " + table);
  platform::PosixTextFiles files;
  // The separator command sets ',' between columns and CR LF between rows, so the tool's line ends
  // match ours. The paths are wrapped in single quotes for the shell.
  const std::string command = "sqlite3 -csv -cmd '.separator , \\r\\n' '" + database +
                              "' 'SELECT hash, path, tags FROM filetag' > '" + theirs + "'";

  std::vector<double> our_seconds, tool_seconds;
  for (int run = 0; run < runs; ++run) {
    bench::Stopwatch ours_watch;
    const maintenance::ExportResult result =
        maintenance::ExportTable(store, files, {store::kFileTagTableName, table, ours, {}});
    our_seconds.push_back(ours_watch.Seconds());
    if (result != maintenance::ExportResult::kWritten) Fail("our export failed");

    bench::Stopwatch tool_watch;
    // This time includes starting the shell and the tool, as the user meets it.
    const int status = std::system(command.c_str());
    tool_seconds.push_back(tool_watch.Seconds());
    // -1 means the shell could not be started. Otherwise, only a normal exit with status 0 counts
    // as success.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("sqlite3 failed: " + command);
    std::printf("run %d: export %.3f s, sqlite3 -csv %.3f s\n", run + 1, our_seconds.back(),
                tool_seconds.back());
  }

  // Every run overwrites both files, so only the last run's outputs are compared.
  const std::string our_bytes = ReadFile(ours);
  std::string tool_bytes = ReadFile(theirs);
  const std::size_t tool_size = tool_bytes.size();
  // Every double quote is dropped, so the comparison holds only while no field contains one of its
  // own.
  tool_bytes.erase(std::remove(tool_bytes.begin(), tool_bytes.end(), '"'), tool_bytes.end());
  const bool same = our_bytes == tool_bytes;

  const double ours_median = Median(our_seconds);
  const double tool_median = Median(tool_seconds);
  bench::ReportRate("export (records/s, median)", records, ours_median);
  bench::ReportRate("sqlite3 -csv (records/s, median)", records, tool_median);
  std::printf("bytes: export %zu, sqlite3 %zu (%zu without its quotes); same rows: %s\n", our_bytes.size(),
              tool_size, tool_bytes.size(), same ? "yes" : "NO");
  // The ratio of rates is the tool's time over ours: 2.0 s against 1.0 s prints 2.00.
  std::printf("export rate / sqlite3 rate: %.2f (goal: at least 1)\n", tool_median / ours_median);
  std::fflush(stdout);
  std::filesystem::remove_all(dir);
  // The exit status is 1 when the rows differ, even though every timing was printed.
  return same ? 0 : 1;
}
