#pragma once
// Groups of files with identical content under one or more folders. Files are narrowed down in two
// steps: the size (asked of the directory entry, no file opened), then, only for files whose size
// occurs more than once, their bytes, one size after another on every core. Files of one size are
// read once each and sorted by their bytes in memory when they fit, otherwise by their first and last
// blocks and then compared block by block; either way two files agree only when every byte does.
//
// An empty file has no byte to disagree on: all empty files form one group without being read.
// A file reached under several names (hard links, links) is one file, not a copy of itself, as fdupes
// sees it by default: the search takes the files as the folder walk lists them, and the POSIX walk
// lists such a file once, under the name it meets first. The Windows walk does not yet tell hard
// links apart, so there the names of one file come out as a group.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_walker.h"
#include "platform/system_calls.h"

namespace vellumark::search {

// Asked on the calling thread as the work goes on; false stops it. While the folders are walked
// `total` is 0 (not known yet), `done` counts the files listed so far and `item` names the folder
// entered. Then each step counts its own files from 0 to its `total`: the files sized, then those
// whose bytes were checked (a size at a time); `item` names the file last finished.
using DuplicateProgress = std::function<bool(std::size_t done, std::size_t total, std::string_view item)>;

struct DuplicateGroup {
  std::uint64_t size = 0;          // of each file in the group
  std::vector<std::string> paths;  // two or more, in walk order
};

enum class DuplicateStatus {
  kComplete,  // every file listed was looked at
  kStopped,   // the progress callback asked to stop, or the workers could not go on
};

struct DuplicateOutcome {
  // Ordered by their first path in walk order. When stopped, the groups that were complete by then:
  // each one whole and true, others not found yet.
  std::vector<DuplicateGroup> groups;
  std::size_t files_listed = 0;  // files under the folders, each counted once
  std::size_t files_read = 0;    // files opened for their bytes: those whose size was shared
  int unreadable = 0;            // folders that could not be listed, files that could not be read
  int unnamable = 0;             // names the program's code page cannot hold, skipped
  DuplicateStatus status = DuplicateStatus::kComplete;
};

// What the search works with: the platform's walk and system calls, and how many workers read and
// compare files (0: one size after another on the calling thread). The workers make their calls at
// the same time, so `calls` must allow that, as the platform's own do.
struct DuplicateSearchTools {
  platform::FolderWalker& walker;
  platform::SystemCalls& calls;
  unsigned workers = 1;
};

// Paths are the program's texts (code page 936 on Windows). A folder named twice, or one that lies
// within another folder named, is walked once as part of the outer one.
DuplicateOutcome FindDuplicateFiles(std::span<const std::string> folders, const DuplicateSearchTools& tools,
                                    const DuplicateProgress& progress);

}  // namespace vellumark::search
