#pragma once
// The database panel's actions: clearing a table, writing one out as text, and one password for
// both tables.

#include <string_view>

#include "actions/progress.h"
#include "actions/table_handle.h"
#include "maintenance/table_export.h"
#include "maintenance/table_passwords.h"
#include "platform/text_files.h"

namespace vellumark::actions {

// Every record goes, in one batch; fields and password stay. A table that is not open is not found,
// and no other table is cleared in its place.
store::Status ClearTable(TableHandle& table);

// Replaces the text file's content with the table's lines. An encrypted table file is refused
// unless `password` is given.
maintenance::ExportResult ExportTable(TableHandle& table, platform::TextFiles& text_files,
                                      std::string_view table_path, std::string_view text_path,
                                      std::string_view password = {});

// A non-empty password encrypts both tables, the empty one removes their encryption. Progress counts
// the records written of the table being rewritten, the item being its name; a stop puts the tag
// table back under `tag_table_before` so that both still open under one password.
maintenance::TablePasswordOutcome SetPasswordOfBothTables(Tables tables, std::string_view password,
                                                          std::string_view tag_table_before,
                                                          const Progress& progress);

}  // namespace vellumark::actions
