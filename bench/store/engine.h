#pragma once
// One table engine under measurement. Every engine does the same work on the same records, so the
// figures of our store and SQLite can be read side by side.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "synthetic_records.h"

namespace vellumark::bench {

class Engine {
 public:
  virtual ~Engine() = default;
  virtual const char* Name() const = 0;
  // Engines without indexes take part in the bulk append only: their finds would be full scans.
  virtual bool Indexed() const { return true; }

  // Replaces the engine's table by a new one holding the synthetic records 0 to count - 1, appended
  // in one batch or transaction. They are made a chunk at a time, so that ten million of them fit in
  // a 32-bit process beside the engine; `*seconds` covers the appends and the commit, not the making
  // of the records or the preparation of the values.
  virtual bool BulkAppend(std::uint32_t count, double* seconds) = 0;
  // Opens the table built by BulkAppend and reads its record count; -1 on failure.
  virtual std::int64_t OpenAndCount() = 0;
  // Finds the first record whose field equals the key and reads its tag list text.
  virtual bool FindByHash(std::string_view hash, std::string* tags) = 0;
  virtual bool FindByPath(std::string_view path, std::string* tags) = 0;
  // Adds one record outside any batch: durable when it returns.
  virtual bool DurableAdd(const FileTagRecord& record) = 0;
  virtual void Close() = 0;
  // Size of the table's file(s) on disk.
  virtual std::uint64_t FileBytes() const = 0;
  // What went wrong last, for the error line.
  virtual std::string LastError() const = 0;
};

// Every engine this build has, with its files in `directory`. Our store (plain and encrypted) when the
// store library is built, SQLite (indexed and not) where the system has it.
std::vector<std::unique_ptr<Engine>> MakeEngines(const std::string& directory);

}  // namespace vellumark::bench
