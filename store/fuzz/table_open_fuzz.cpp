// Opens arbitrary bytes as a table and walks every record, then changes it and opens it again.
// Inputs starting with 'L' are wrapped as the log of an otherwise valid plain file, so the
// fuzzer reaches the operation parser without having to forge checksums.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/record_store.h"
#include "store/table_file.h"
#include "store/tests/memory_file_system.h"

namespace {

using vellumark::store::FieldType;
using vellumark::store::File;
using vellumark::store::OpenMode;
using vellumark::store::RecordStore;
using vellumark::store::RecordView;
using vellumark::store::Status;
using vellumark::store::StoreOptions;
using vellumark::store::TableFile;
using vellumark::store::Value;
using vellumark::store::testing::MemoryFileSystem;

constexpr char kPath[] = "t.edb";

void WrapAsLog(MemoryFileSystem& fs, const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<File> file;
  if (fs.Open(kPath, OpenMode::kCreateOrTruncate, &file) != vellumark::store::IoStatus::kOk) return;
  std::unique_ptr<TableFile> table;
  if (TableFile::StartNew(std::move(file), vellumark::store::Cipher{}, &table) != Status::kOk) return;
  table->ops().insert(table->ops().end(), data, data + size);
  (void)table->Commit();
}

void Walk(RecordStore& store) {
  std::vector<Value> last;
  for (bool more = store.GoFirst(); more; more = store.Skip()) {
    last.clear();
    for (int i = 1; i <= store.FieldCount(); ++i) {
      last.push_back(store.ReadAt(i));
      (void)store.Read(store.FieldName(i));
    }
  }
  for (int i = 1; i <= store.FieldCount() && i <= static_cast<int>(last.size()); ++i) {
    store.GoFirst();
    (void)store.FindEqual(store.FieldName(i), last[i - 1]);
  }
  // The scan reads through a window of its own: every field of every record, as texts.
  std::vector<int> positions;
  for (int i = 1; i <= store.FieldCount() && i <= static_cast<int>(vellumark::store::kMaxScanFields); ++i) {
    positions.push_back(i);
  }
  store.GoFirst();
  std::size_t text_bytes = 0;
  (void)store.ScanTexts(positions, [&](std::span<const std::string_view> run) {
    for (std::string_view text : run) text_bytes += text.size();
  });
  store.GoFirst();
  std::string first = store.FieldName(1);
  (void)store.Find([&](const RecordView& r) { return r.Text(first).size() == 3 || r.Int(first) == 3; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryFileSystem fs;
  if (size > 0 && data[0] == 'L') {
    WrapAsLog(fs, data + 1, size - 1);
  } else {
    fs.SetContents(kPath, std::vector<std::uint8_t>(data, data + size));
  }
  StoreOptions options;
  options.file_system = &fs;
  options.kdf_iterations = 1;
  options.compact_min_bytes = 256;
  {
    RecordStore store(options);
    (void)store.IsEncrypted(kPath);
    if (store.OpenTable(kPath) != Status::kOk) return 0;
    Walk(store);
    // A loaded table must also take changes and survive its own rewrite.
    std::vector<Value> row;
    for (const auto& field : store.Fields()) {
      row.push_back(field.type == FieldType::kInteger ? Value(std::int32_t{7}) : Value(std::string("abc")));
    }
    (void)store.Add(row);
    store.GoFirst();
    (void)store.DeleteCurrent();
    (void)store.Purge();
    (void)store.SetPassword("x");
  }
  RecordStore again(options);
  if (again.OpenTable(kPath, true, "x") == Status::kOk) Walk(again);
  return 0;
}
