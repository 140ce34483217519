#pragma once
// Emptying one table by name: every record goes, its fields and its password stay.

#include <string_view>

#include "store/record_store.h"

namespace vellumark::maintenance {

// Selects the table and clears it in one batch, so the clear is durable when it reports success and
// leaves the table as it was when it fails. A table that is not open is not found, and then no other
// table is touched.
store::Status ClearTable(store::RecordStore& store, std::string_view table_name);

}  // namespace vellumark::maintenance
