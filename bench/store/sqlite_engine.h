#pragma once
// SQLite doing the benchmark's work: one table with the same three columns.

#include <memory>
#include <string>

#include "engine.h"

namespace vellumark::bench {

// `indexed` adds indexes on hash and 路径, as our store keeps for its finds.
std::unique_ptr<Engine> MakeSqliteEngine(const std::string& directory, bool indexed);

}  // namespace vellumark::bench
