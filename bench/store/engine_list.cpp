/*
 * Builds the list of engines to measure: our store plain and then encrypted with the shared
 * benchmark password, then SQLite indexed, indexed with a large cache, and without an index, each
 * group only when its build flag is set.
 */
#include "engine.h"

#if VM_BENCH_WITH_STORE
#include "store_engine.h"
#endif
#if VM_BENCH_WITH_SQLITE
#include "sqlite_engine.h"
#endif
#include "bench_plan.h"

namespace vellumark::bench {

// `directory` is unused when neither build flag is set, so the list then comes back empty.
std::vector<std::unique_ptr<Engine>> MakeEngines([[maybe_unused]] const std::string& directory) {
  std::vector<std::unique_ptr<Engine>> engines;
#if VM_BENCH_WITH_STORE
  engines.push_back(MakeStoreEngine(directory, ""));
  engines.push_back(MakeStoreEngine(directory, kPassword));
#endif
#if VM_BENCH_WITH_SQLITE
  engines.push_back(MakeSqliteEngine(directory, SqliteSetup::kIndexed));
  engines.push_back(MakeSqliteEngine(directory, SqliteSetup::kIndexedLargeCache));
  engines.push_back(MakeSqliteEngine(directory, SqliteSetup::kNoIndex));
#endif
  return engines;
}

}  // namespace vellumark::bench
