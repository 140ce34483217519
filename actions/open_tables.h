#pragma once
// Opening the tables at start-up: the data folder and any missing table are created, the password is
// asked for only when the tag table's file is encrypted, and both tables open with that one password.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/program_files.h"
#include "maintenance/database_password.h"
#include "platform/file_system.h"
#include "store/record_store.h"

namespace vellumark::actions {

// The typed password, or nullopt when the user cancelled.
using AskPassword = std::function<std::optional<std::string>()>;

struct OpenTablesOutcome {
  bool encrypted = false;  // the tag table's file was encrypted, so the password was asked for
  bool created_tag_table = false;
  bool created_file_table = false;
  store::Status tag_table = store::Status::kOk;  // how each open went
  store::Status file_table = store::Status::kOk;
  std::vector<std::string> damaged;  // table files found damaged, left untouched and unused this run
};

// `password` is emptied first and then holds what was typed (empty when nothing was asked or the
// user cancelled). A wrong or missing password leaves the encrypted tables closed for the run.
OpenTablesOutcome OpenTables(store::RecordStore& store, platform::FileSystem& files, const ProgramFiles& paths,
                             const AskPassword& ask_password,
                             maintenance::DatabasePassword& password);

}  // namespace vellumark::actions
