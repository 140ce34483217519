/*
 * Opens both tables for one command and reports each table's status together with the password
 * that was used.
 */
#include "cli/open_cli_tables.h"

namespace vellumark::cli {

OpenedTables OpenTablesFor(bool changing, store::RecordStore& store, platform::FileSystem& files,
                           const actions::ProgramFiles& paths, const actions::AskPassword& ask_password) {
  OpenedTables opened;
  // A changing command goes through the same opening as the window; the password is copied out of
  // the object that OpenTables filled.
  if (changing) {
    maintenance::DatabasePassword password;
    const actions::OpenTablesOutcome outcome =
        actions::OpenTables(store, files, paths, ask_password, password);
    opened.tag_table = outcome.tag_table;
    opened.file_table = outcome.file_table;
    opened.password = std::string(password.text());
    return opened;
  }
  // As at start-up, only the tag table's file decides whether a password is asked for.
  if (files.Exists(paths.tag_table) && store.IsEncrypted(paths.tag_table) && ask_password) {
    if (std::optional<std::string> typed = ask_password()) opened.password = std::move(*typed);
  }
  // A missing file is reported as kNotFound and is not created; if the prompt was declined, the
  // open still runs with the empty password.
  opened.tag_table = files.Exists(paths.tag_table) ? store.OpenTable(paths.tag_table, true, opened.password)
                                                   : store::Status::kNotFound;
  opened.file_table = files.Exists(paths.file_table)
                          ? store.OpenTable(paths.file_table, true, opened.password)
                          : store::Status::kNotFound;
  return opened;
}

}  // namespace vellumark::cli
