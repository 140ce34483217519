#pragma once
// Opening the tables for one command: a changing command opens them as the window does (creating
// what is missing, holding the writer's lock), a reading one opens them read-only and creates
// nothing, so it can run beside the window.

#include "actions/open_tables.h"

namespace vellumark::cli {

struct OpenedTables {
  store::Status tag_table = store::Status::kOk;
  store::Status file_table = store::Status::kOk;
  std::string password;  // what was asked for; empty when the tables are not encrypted
};

OpenedTables OpenTablesFor(bool changing, store::RecordStore& store, platform::FileSystem& files,
                           const actions::ProgramFiles& paths, const actions::AskPassword& ask_password);

}  // namespace vellumark::cli
