#pragma once
// SQLite doing the benchmark's work: one table with the same three columns.

#include <memory>
#include <string>

#include "engine.h"

namespace vellumark::bench {

enum class SqliteSetup {
  kIndexed,            // indexes on hash and 路径, as our store keeps for its finds; SQLite's defaults
  kIndexedLargeCache,  // the same with a 256 MiB page cache in place of the default 2 MiB
  kNoIndex,            // the table alone: the cheapest bulk append SQLite can do
};

std::unique_ptr<Engine> MakeSqliteEngine(const std::string& directory, SqliteSetup setup);

}  // namespace vellumark::bench
