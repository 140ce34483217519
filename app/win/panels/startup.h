#pragma once
// Opening the two tables at start-up and the status-bar summary of their sizes.

#include <string>
#include <string_view>

#include "maintenance/database_password.h"
#include "store/record_store.h"
#include "win/dialogs/dialogs.h"

namespace vellumark::app {

// Where the program keeps its tables, from the program directory (code page 936, no trailing "\").
struct TablePaths {
  std::string data_directory;
  std::string tag_table;   // data\taglist.edb
  std::string file_table;  // data\filetag.edb
};
TablePaths TablePathsIn(std::string_view program_directory);

struct OpenOutcome {
  bool encrypted = false;  // the tag table's file was encrypted, so the password was asked for
};

// Creates the data directory and any missing table, asks for the password when the tag table is
// encrypted, and opens both tables with it. A wrong or cancelled password stays silent and leaves
// the tables closed; a damaged file is named in an error message and left as it is.
// `password` is emptied first and then holds the text typed at the prompt (empty when none was asked or
// it was cancelled).
OpenOutcome OpenTables(store::RecordStore& store, const TablePaths& paths, Dialogs& dialogs,
                       maintenance::DatabasePassword& password);

// The status-bar summary of both tables; a table that is not open counts 0. Leaves `filetag` current.
std::string SummaryText(store::RecordStore& store);

}  // namespace vellumark::app
