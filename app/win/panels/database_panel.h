#pragma once
// The database manager: opens both tables at start-up, asking for the password when the tag table is
// encrypted, and keeps the run's database password. It owns the buttons of the database group and the
// encryption box: clearing and exporting either table, and encrypting both or removing their encryption.

#include <windows.h>

#include <string>
#include <string_view>

#include "maintenance/database_password.h"
#include "platform/text_files.h"
#include "store/record_store.h"
#include "win/dialogs/dialogs.h"
#include "win/panels/encryption_flows.h"
#include "win/panel.h"
#include "win/dialogs/progress.h"
#include "win/panels/table_maintenance.h"

namespace vellumark::app {

class DatabasePanel final : public Panel {
 public:
  DatabasePanel(HWND encryption_box, std::string program_directory, store::RecordStore& store,
                Dialogs& dialogs, platform::TextFiles& text_files, Progress& progress);
  DatabasePanel(const DatabasePanel&) = delete;
  DatabasePanel& operator=(const DatabasePanel&) = delete;

  // The run's password: typed at the start-up prompt or at encrypting, empty when none was given.
  std::string_view password() const { return password_.text(); }

  void OnStartup(StartupStep step) override;
  bool OnCommand(Control control, UINT code) override;

 private:
  HWND encryption_box_;
  std::string program_directory_;
  store::RecordStore& store_;
  Dialogs& dialogs_;
  platform::TextFiles& text_files_;
  MaintainedTable tag_table_;
  MaintainedTable file_table_;
  maintenance::DatabasePassword password_;
  EncryptionFlows encryption_;
};

}  // namespace vellumark::app
