#pragma once
// Writing a table out as text: one line per record, and a header line of field names when the export's
// own read-only open of the table file succeeds. That open fails for a table that is already open, as
// both are in a normal run; it succeeds for a table whose start-up open failed, which then stays open,
// read-only, as the current table.

#include <string_view>

#include "platform/text_files.h"
#include "store/record_store.h"

namespace vellumark::maintenance {

enum class ExportResult {
  kWritten,
  kCannotOpenTextFile,  // nothing written
  kCannotSeek,          // the text file was emptied and closed
  kEncrypted,           // the table file is encrypted and no password was given; the text file is empty
  kNoTable,             // the table is neither open nor openable; the text file is empty
  kWriteFailed,         // the system refused part of the text; the file holds less than the table
  kReadFailed,          // a record could not be read (out of memory, or an unreadable table file);
                        // the file holds the records before it
};

struct ExportRequest {
  std::string_view table_name;  // selected before anything else
  std::string_view table_path;
  std::string_view text_path;
  std::string_view password;  // for the read-only open of an encrypted table file
};

// Replaces the text file's content with the table's records. Leaves the exported table current.
ExportResult ExportTable(store::RecordStore& store, platform::TextFiles& files, const ExportRequest& request);

}  // namespace vellumark::maintenance
