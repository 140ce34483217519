#pragma once
// Our record store doing the benchmark's work on a table with the file-tag schema.

#include <memory>
#include <string>

#include "engine.h"

namespace vellumark::bench {

// A non-empty `password` encrypts the table.
std::unique_ptr<Engine> MakeStoreEngine(const std::string& directory, const std::string& password);

}  // namespace vellumark::bench
