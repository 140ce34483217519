#pragma once
// What a command runs against: the two tables, the system seams it may need, where it writes, and
// how the tables opened (the check reports a table that could not even be opened).

#include <string>

#include "actions/program_files.h"
#include "actions/table_handle.h"
#include "cli/output.h"
#include "platform/file_operations.h"
#include "platform/folder_walker.h"
#include "platform/system_calls.h"
#include "platform/text_files.h"
#include "store/record_store.h"

namespace vellumark::cli {

struct Environment {
  actions::Tables tables;
  const actions::ProgramFiles& paths;
  platform::FileOperations& file_ops;
  platform::FolderWalker& walker;
  platform::TextFiles& text_files;
  Output& out;
  store::Status tag_table_opened = store::Status::kOk;
  store::Status file_table_opened = store::Status::kOk;
  std::string password = {};  // the tables' password, for an export's own read of an encrypted file
  unsigned fingerprint_workers = 0;
  platform::SystemCalls* calls = nullptr;  // the reads of the duplicate search; nullptr: the platform's
};

}  // namespace vellumark::cli
