#pragma once
// What the actions hand back beside their own results: the items they left alone and why, so that
// each front end words it in its own way.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vellumark::actions {

enum class SkipReason : std::uint8_t {
  kUnnamable,     // the system's name holds characters code page 936 cannot, so the program cannot address it
  kUnreadable,    // the file could not be read, so it has no fingerprint (the empty key is never stored)
  kCopyFailed,    // the system refused the copy
  kFolderRecord,  // a folder's record is keyed by its old path, so its content cannot find it
  kNoRecord,      // no record carries the path any more
  kNotFound,      // nothing under the chosen folder has the recorded content
};

struct Skipped {
  std::size_t index = 0;  // the item's place in the action's input
  std::string item;       // its path (as given)
  SkipReason reason = SkipReason::kUnreadable;
};

}  // namespace vellumark::actions
