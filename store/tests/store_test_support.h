#pragma once
// Helpers shared by the store's tests: a store on the in-memory file system and whole-table reads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/record_store.h"
#include "store/schemas.h"
#include "store/tests/memory_file_system.h"

namespace vellumark::store::testing {

// Small enough to keep tests fast; the production default stays in StoreOptions.
inline constexpr std::uint32_t kTestIterations = 1000;

inline StoreOptions TestOptions(FileSystem* fs) {
  StoreOptions options;
  options.file_system = fs;
  options.kdf_iterations = kTestIterations;
  return options;
}

using Row = std::vector<Value>;

// Every record of the current table, in table order; leaves the current record at the end.
inline std::vector<Row> ReadAll(RecordStore& store) {
  std::vector<Row> rows;
  for (bool more = store.GoFirst(); more; more = store.Skip()) {
    Row row;
    for (int i = 1; i <= store.FieldCount(); ++i) row.push_back(store.ReadAt(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

inline Row FileTagRow(const std::string& hash, const std::string& path, const std::string& tags) {
  return {hash, path, tags};
}

}  // namespace vellumark::store::testing
