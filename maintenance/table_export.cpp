#include "maintenance/table_export.h"

#include <string>

#include "maintenance/export_line.h"

namespace vellumark::maintenance {
namespace {

// Lines are gathered into blocks of about this size, so a large table costs few system calls.
constexpr std::size_t kBlockBytes = std::size_t{1} << 18;

}  // namespace

ExportResult ExportTable(store::RecordStore& store, TextFiles& files, const ExportRequest& request) {
  const bool selected = store.Select(request.table_name);
  std::unique_ptr<TextFile> file = files.OpenForWriting(request.text_path);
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
    AppendRecordLine(store, block);
    store.Skip();
    if (block.size() >= kBlockBytes) {
      if (!file->Write(block)) return ExportResult::kWriteFailed;
      block.clear();
    }
  }
  if (!block.empty() && !file->Write(block)) return ExportResult::kWriteFailed;
  return file->Close() ? ExportResult::kWritten : ExportResult::kWriteFailed;
}

}  // namespace vellumark::maintenance
