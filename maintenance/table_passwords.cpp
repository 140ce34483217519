#include "maintenance/table_passwords.h"

#include "store/schemas.h"

namespace vellumark::maintenance {
namespace {

store::Status SetPasswordOf(store::RecordStore& store, std::string_view table_name, std::string_view password) {
  if (!store.Select(table_name)) return store::Status::kNotFound;
  return store.SetPassword(password);
}

}  // namespace

TablePasswordOutcome SetPasswordOfBothTables(store::RecordStore& store, std::string_view password) {
  TablePasswordOutcome outcome;
  outcome.tag_table = SetPasswordOf(store, store::kTagTableName, password);
  outcome.file_table = SetPasswordOf(store, store::kFileTagTableName, password);
  return outcome;
}

}  // namespace vellumark::maintenance
