/*
 * Opens the store's tables when start-up reaches the table step and keeps the typed password for
 * the run. Every password it drops is overwritten first.
 */
#include "win/database_panel.h"

#include <utility>

#include "win/startup.h"

namespace vellumark::app {

DatabasePanel::DatabasePanel(HWND encryption_box, std::string program_directory, store::RecordStore& store,
                             Dialogs& dialogs)
    : encryption_box_(encryption_box),
      program_directory_(std::move(program_directory)),
      store_(store),
      dialogs_(dialogs) {}

// Replacing with an empty string wipes the kept password before its buffer is freed.
DatabasePanel::~DatabasePanel() { ReplacePassword({}); }

void DatabasePanel::ReplacePassword(std::string password) {
  // Zeroing before the move-assignment clears the old bytes before their buffer is released.
  SecureZeroMemory(password_.data(), password_.size());
  password_ = std::move(password);
}

void DatabasePanel::OnStartup(StartupStep step) {
  // Only the table step does anything here; the other start-up steps are ignored.
  if (step != StartupStep::kOpenTables) return;
  std::string typed;
  const OpenOutcome outcome = OpenTables(store_, TablePathsIn(program_directory_), dialogs_, typed);
  ReplacePassword(std::move(typed));
  SecureZeroMemory(typed.data(), typed.size());
  // Ticked by the program, not the user: BM_SETCHECK sends no click, so no encryption flow starts.
  if (outcome.encrypted) SendMessageW(encryption_box_, BM_SETCHECK, BST_CHECKED, 0);
}

}  // namespace vellumark::app
