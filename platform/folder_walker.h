#pragma once
// Listing every file under a folder, behind an interface so the search for moved files runs on the
// system's calls of either platform. Paths are the program's texts (code page 936 on Windows).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark::platform {

struct FolderListing {
  // Full paths, in walk order: a folder's files first, then its subfolders one after the other,
  // names within a folder in byte order, so a file near the chosen folder comes before its copies
  // further down and every platform walks the same tree the same way.
  std::vector<std::string> files;
  int unnamable = 0;   // files and folders whose names the program's code page cannot hold
  int unreadable = 0;  // folders that could not be listed, the chosen one included
  bool stopped = false;
};

// Asked once per folder entered, with the number of files listed so far; false stops the walk.
using WalkStep = std::function<bool(std::size_t files_so_far, std::string_view folder)>;

class FolderWalker {
 public:
  virtual ~FolderWalker() = default;
  // Every file under `folder` and its subfolders. A link to a folder is followed unless it leads to a
  // folder this walk has already entered, so a loop of links ends and nothing is listed twice.
  virtual FolderListing ListFiles(std::string_view folder, const WalkStep& step) = 0;
};

}  // namespace vellumark::platform
