/*
 * Routes the database group's events to table maintenance and holds the run's password. At
 * start-up it opens both tables, and a result that reports encryption ticks the box. Clicks on the
 * clear and export buttons go to the helpers for the tag or file table, and a click on the
 * encryption box goes to the encryption flows. The two import buttons are claimed but do nothing.
 */
#include "win/panels/database_panel.h"

#include <utility>

#include "win/panels/startup.h"

namespace vellumark::app {

// The tables and the flows read program_directory_, not the moved-from parameter, and encryption_
// takes tag_table_ and password_. This works only because those members are declared before the
// ones that use them.
DatabasePanel::DatabasePanel(HWND encryption_box, std::string program_directory, store::RecordStore& store,
                             Dialogs& dialogs, platform::TextFiles& text_files, Progress& progress)
    : encryption_box_(encryption_box),
      program_directory_(std::move(program_directory)),
      store_(store),
      dialogs_(dialogs),
      text_files_(text_files),
      tag_table_(TagTableIn(program_directory_)),
      file_table_(FileTagTableIn(program_directory_)),
      encryption_(encryption_box, tag_table_.table_path, store, dialogs, password_, progress) {}

void DatabasePanel::OnStartup(StartupStep step) {
  if (step != StartupStep::kOpenTables) return;
  // OpenTables may store a password typed at its prompt in password_, which the encryption flows
  // read later.
  const OpenOutcome outcome = OpenTables(store_, TablePathsIn(program_directory_), dialogs_, password_);
  // Ticked by the program, not the user: BM_SETCHECK sends no click, so no encryption flow starts.
  if (outcome.encrypted) SendMessageW(encryption_box_, BM_SETCHECK, BST_CHECKED, 0);
}

bool DatabasePanel::OnCommand(Control control, UINT code) {
  // Other notifications return false, so the window can handle them.
  if (code != BN_CLICKED) return false;
  switch (control) {
    case Control::按钮_清空标签库:
      ClearTableAsked(tag_table_, store_, dialogs_);
      return true;
    case Control::按钮_清空文件库:
      ClearTableAsked(file_table_, store_, dialogs_);
      return true;
    case Control::按钮_导出标签库:
      ExportTableTold(tag_table_, store_, text_files_, dialogs_);
      return true;
    case Control::按钮_导出文件库:
      ExportTableTold(file_table_, store_, text_files_, dialogs_);
      return true;
    case Control::选择框_加密:
      encryption_.OnBoxClicked();
      return true;
    case Control::按钮_导入标签库:
    case Control::按钮_导入1:
      return true;  // nothing reads an export back: these buttons do nothing
    default:
      return false;
  }
}

}  // namespace vellumark::app
