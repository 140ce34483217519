#pragma once
// The database manager: opens both tables at start-up, asking for the password when the tag table is
// encrypted, and keeps that password for the run. It owns the buttons of the database group and the
// encryption box.

#include <windows.h>

#include <string>

#include "store/record_store.h"
#include "win/dialogs.h"
#include "win/panel.h"

namespace vellumark::app {

class DatabasePanel final : public Panel {
 public:
  DatabasePanel(HWND encryption_box, std::string program_directory, store::RecordStore& store,
                Dialogs& dialogs);
  ~DatabasePanel() override;
  DatabasePanel(const DatabasePanel&) = delete;
  DatabasePanel& operator=(const DatabasePanel&) = delete;

  // The password typed at the start-up prompt, empty when none was asked or it was cancelled.
  const std::string& password() const { return password_; }

  void OnStartup(StartupStep step) override;

 private:
  void ReplacePassword(std::string password);

  HWND encryption_box_;
  std::string program_directory_;
  store::RecordStore& store_;
  Dialogs& dialogs_;
  std::string password_;
};

}  // namespace vellumark::app
