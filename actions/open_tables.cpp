/*
 * Opens the tag table and then the file-tag table with one shared password, creating either table
 * file first when it does not exist. The password is emptied at entry and refilled only when the
 * tag table's file is encrypted and the user typed something, so the file-tag table always opens
 * with whatever the tag table used.
 */
#include "actions/open_tables.h"

#include "store/schemas.h"

namespace vellumark::actions {

using store::Status;

OpenTablesOutcome OpenTables(store::RecordStore& store, platform::FileSystem& files, const ProgramFiles& paths,
                             const AskPassword& ask_password,
                             maintenance::DatabasePassword& password) {
  // Emptied first so that an unencrypted tag table, a missing prompt or a cancelled prompt all
  // open both tables with an empty password.
  password.Clear();
  OpenTablesOutcome outcome;
  if (!files.Exists(paths.tag_table)) {
    files.CreateFolder(paths.data_directory);  // an existing folder is fine
    // Only a creation that reports kOk counts as created; the open below is tried either way.
    outcome.created_tag_table = store.CreateTable(paths.tag_table, store::TagTableFields()) == Status::kOk;
  }
  // Only the tag table is asked about: the file-tag table always opens with the same password.
  if (store.IsEncrypted(paths.tag_table)) {
    outcome.encrypted = true;
    if (ask_password) {
      if (std::optional<std::string> typed = ask_password()) password.Replace(*typed);
    }
  }
  outcome.tag_table = store.OpenTable(paths.tag_table, false, password.text());
  if (outcome.tag_table == Status::kDamaged) outcome.damaged.push_back(paths.tag_table);
  if (!files.Exists(paths.file_table)) {
    outcome.created_file_table =
        store.CreateTable(paths.file_table, store::FileTagTableFields()) == Status::kOk;
  }
  outcome.file_table = store.OpenTable(paths.file_table, false, password.text());
  if (outcome.file_table == Status::kDamaged) outcome.damaged.push_back(paths.file_table);
  return outcome;
}

}  // namespace vellumark::actions
