#include "maintenance/table_export.h"

#include <new>
#include <string>

#include "maintenance/export_line.h"

namespace vellumark::maintenance {
namespace {

// Lines are gathered into blocks of about this size, so a large table costs few system calls.
constexpr std::size_t kBlockBytes = std::size_t{1} << 18;

ExportResult Export(store::RecordStore& store, platform::TextFiles& files, const ExportRequest& request) {
  const bool selected = store.Select(request.table_name);
  std::unique_ptr<platform::TextFile> file = files.OpenForWriting(request.text_path);
  if (!file) return ExportResult::kCannotOpenTextFile;
  if (!file->SeekToStart()) return ExportResult::kCannotSeek;
  const bool encrypted = store.IsEncrypted(request.table_path);
  if (encrypted && request.password.empty()) return ExportResult::kEncrypted;

  std::string block;
  block.reserve(kBlockBytes + 4096);
  const bool opened =
      store.OpenTable(request.table_path, true, encrypted ? request.password : std::string_view()) ==
      store::Status::kOk;
  if (!selected && !opened) return file->Close() ? ExportResult::kNoTable : ExportResult::kWriteFailed;
  if (opened) AppendHeaderLine(store, block);

  store.GoFirst();
  const std::int32_t count = store.RecordCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::size_t before = block.size();
    AppendRecordLine(store, block);
    // Reads report only through the status: a record not read must not be written as empty fields.
    if (store.last_status() != store::Status::kOk) {
      block.resize(before);
      const bool written = file->Write(block);
      return file->Close() && written ? ExportResult::kReadFailed : ExportResult::kWriteFailed;
    }
    store.Skip();
    if (block.size() >= kBlockBytes) {
      if (!file->Write(block)) return ExportResult::kWriteFailed;
      block.clear();
    }
  }
  if (!block.empty() && !file->Write(block)) return ExportResult::kWriteFailed;
  return file->Close() ? ExportResult::kWritten : ExportResult::kWriteFailed;
}

}  // namespace

ExportResult ExportTable(store::RecordStore& store, platform::TextFiles& files,
                         const ExportRequest& request) {
  // The lines gathered for a write are the export's own memory; running short there is a result for
  // the window to tell, not an exception through its window procedure.
  try {
    return Export(store, files, request);
  } catch (const std::bad_alloc&) {
    return ExportResult::kReadFailed;
  }
}

}  // namespace vellumark::maintenance
