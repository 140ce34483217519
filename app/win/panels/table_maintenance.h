#pragma once
// The clear and export buttons of the database group: what each asks, does and tells the user, for
// one table. The work itself is portable code on the store with plain values.

#include <string>
#include <string_view>

#include "platform/text_files.h"
#include "store/record_store.h"
#include "win/dialogs/dialogs.h"

namespace vellumark::app {

struct MaintainedTable {
  std::string name;        // taglist or filetag
  std::string table_path;  // data\taglist.edb beside the program
  std::string text_path;   // data\taglist.txt, where its export goes
  const char* clear_question;
  const char* cleared;
  const char* clear_failed;
};

MaintainedTable TagTableIn(std::string_view program_directory);
MaintainedTable FileTagTableIn(std::string_view program_directory);

// Asks first; on OK empties the table durably and says whether it did. Nothing else is refreshed.
void ClearTableAsked(const MaintainedTable& table, store::RecordStore& store, Dialogs& dialogs);

// Replaces the table's text file with its records and tells the user how it went.
void ExportTableTold(const MaintainedTable& table, store::RecordStore& store, platform::TextFiles& files,
                     Dialogs& dialogs);

}  // namespace vellumark::app
