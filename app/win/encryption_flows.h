#pragma once
// The encryption box of the database group. A click has toggled the box before the flow runs: ticked
// encrypts both tables with a password asked for, unticked removes their encryption. Each flow sets
// the box to what the tables then are; setting it from code starts no flow.

#include <windows.h>

#include <string>

#include "maintenance/database_password.h"
#include "store/record_store.h"
#include "win/dialogs.h"

namespace vellumark::app {

class EncryptionFlows {
 public:
  EncryptionFlows(HWND box, std::string tag_table_path, store::RecordStore& store, Dialogs& dialogs,
                  maintenance::DatabasePassword& password)
      : box_(box),
        tag_table_path_(std::move(tag_table_path)),
        store_(store),
        dialogs_(dialogs),
        password_(password) {}

  void OnBoxClicked();

 private:
  void Encrypt();
  void RemoveEncryption();
  void SetTicked(bool ticked);

  HWND box_;
  std::string tag_table_path_;
  store::RecordStore& store_;
  Dialogs& dialogs_;
  maintenance::DatabasePassword& password_;
};

}  // namespace vellumark::app
