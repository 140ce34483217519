#pragma once
// The encryption box of the database group. A click has toggled the box before the flow runs: ticked
// encrypts both tables with a password asked for, unticked removes their encryption. Each flow sets
// the box to what the tables then are; setting it from code starts no flow. Rewriting the tables shows
// progress; Cancel leaves both tables as they were and says where it stopped.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "maintenance/database_password.h"
#include "maintenance/table_passwords.h"
#include "store/record_store.h"
#include "win/dialogs/dialogs.h"
#include "win/dialogs/progress.h"

namespace vellumark::app {

class EncryptionFlows {
 public:
  EncryptionFlows(HWND box, std::string tag_table_path, store::RecordStore& store, Dialogs& dialogs,
                  maintenance::DatabasePassword& password, Progress& progress)
      : box_(box),
        tag_table_path_(std::move(tag_table_path)),
        store_(store),
        dialogs_(dialogs),
        password_(password),
        progress_(progress) {}

  void OnBoxClicked();

 private:
  void Encrypt();
  void RemoveEncryption();
  void SetTicked(bool ticked);

  // Where a rewrite of the tables had got to when it last reported.
  struct Reached {
    std::string table;
    std::uint32_t written = 0;
    std::uint32_t total = 0;
  };
  enum class Change { kEncrypt, kRemove };
  // Gives both tables `password` with the progress shown; `tag_table_before` puts the tag table back
  // when the user stops the change half-way.
  maintenance::TablePasswordOutcome RewriteTables(Change change, std::string_view password,
                                                  std::string_view tag_table_before, Reached& reached);
  // Tells how far a stopped change got and sets the box to what the tag table then is.
  void TellStopped(Change change, const maintenance::TablePasswordOutcome& outcome, const Reached& reached);

  HWND box_;
  std::string tag_table_path_;
  store::RecordStore& store_;
  Dialogs& dialogs_;
  maintenance::DatabasePassword& password_;
  Progress& progress_;
};

}  // namespace vellumark::app
