#pragma once
// Copying and moving the files of results into a folder. A copy replaces what is there and goes
// on past failures; a move never replaces, ends at the first failure, and takes the moved file's
// record along at once, so the table never lags behind the disk by more than the file in hand.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_operations.h"
#include "store/record_store.h"

namespace vellumark::search {

// Copies each source to its target path in `folder`; returns the sources whose copy failed, in
// order.
std::vector<std::string> CopyInto(platform::FileOperations& files, std::span<const std::string> sources,
                                  std::string_view folder);

// What to tell the user after a copy: "复制完毕！" when every copy worked, otherwise how many
// failed and which, the list cut short after `shown` names.
std::string CopyReport(std::span<const std::string> failed, std::size_t shown = 10);

enum class MoveStop {
  kNone,          // every source moved
  kMoveFailed,    // the system refused to move `sources[moved.size()]`; it is untouched
  kRecordFailed,  // a file moved but its record was not found for certain or refused the new path
  kStopped,       // the step asked to stop before `sources[moved.size()]`; it is untouched
};

// Asked before each file with the number moved so far; false stops there. It may let the window's
// messages run.
using MoveStep = std::function<bool(std::size_t moved)>;

struct MoveOutcome {
  // The new paths of the sources that were moved, in order: sources[i] now lies at moved[i].
  std::vector<std::string> moved;
  MoveStop stop = MoveStop::kNone;
  // After kRecordFailed: the file went back to its old place (and is not in `moved`). When it
  // could not, it stays at its new place, is the last of `moved`, and its record keeps the old path.
  bool rolled_back = false;
  store::Status record_status = store::Status::kOk;  // why the record could not be found or changed
};

// Selects `filetag`, then moves each source to its target path in `folder`, in order. After each
// move the first record whose `路径` equals the old path takes the new path and is committed before
// the next file moves; a source no record carries just moves. Call outside any batch of `store`.
MoveOutcome MoveInto(platform::FileOperations& files, store::RecordStore& store,
                     std::span<const std::string> sources, std::string_view folder,
                     const MoveStep& step = {});

}  // namespace vellumark::search
