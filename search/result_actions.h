#pragma once
// Forgetting results: the records of ticked results leave the file-tag table, found by their exact
// path. Files and folders on disk are not touched.

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "store/record_store.h"

namespace vellumark::search {

struct DeleteOutcome {
  store::Status status = store::Status::kOk;  // anything else: nothing was deleted
  int deleted = 0;                            // records removed
  std::size_t handled = 0;                    // leading paths dealt with; fewer than all after a stop
};

// Asked before each path with the number of paths dealt with so far; false stops there, and what
// was deleted up to then is kept and committed. It may let the window's messages run.
using PathStep = std::function<bool(std::size_t done)>;

// Selects `filetag` and, for each path in order, deletes the first record whose `路径` equals it
// byte for byte and that no earlier path has taken; a path no record carries deletes nothing. The
// outcome is that of deleting and purging once per path, but all changes commit as one batch with
// a single purge, so the table is compacted in memory once rather than once per path.
DeleteOutcome DeleteRecordsByPath(store::RecordStore& store, std::span<const std::string> paths,
                                  const PathStep& step = {});

}  // namespace vellumark::search
