#include "maintenance/table_passwords.h"

#include <vector>

#include "store/schemas.h"

namespace vellumark::maintenance {

TablePasswordOutcome SetPasswordOfBothTables(store::RecordStore& store, std::string_view password) {
  const std::string_view names[] = {store::kTagTableName, store::kFileTagTableName};
  const std::vector<store::Status> statuses = store.SetPasswordOfTables(names, password);
  return {statuses[0], statuses[1]};
}

}  // namespace vellumark::maintenance
