#include "platform/posix/folder_walker.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

namespace vellumark::platform {
namespace {

using Identity = std::pair<dev_t, ino_t>;

struct CloseDirectory {
  void operator()(DIR* directory) const { closedir(directory); }
};

class Walk {
 public:
  Walk(FolderListing& listing, const WalkStep& step) : listing_(listing), step_(step) {}

  // False once the step asked to stop.
  bool Enter(const std::string& folder) {
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      ++listing_.unreadable;
      return true;
    }
    // Entered already, through a link or as an ancestor: walking it again would list its files twice.
    if (!entered_.insert({info.st_dev, info.st_ino}).second) return true;
    if (!step_(listing_.files.size(), folder)) return false;
    std::unique_ptr<DIR, CloseDirectory> directory(opendir(folder.c_str()));
    if (!directory) {
      ++listing_.unreadable;
      return true;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(directory.get())) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    directory.reset();
    std::sort(names.begin(), names.end());
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    std::vector<std::string> subfolders;
    for (const std::string& name : names) {
      std::string path = prefix + name;
      // Through links: a link to a file is that file, a link to a folder that folder.
      if (stat(path.c_str(), &info) != 0) continue;  // a dangling link names nothing
      if (S_ISDIR(info.st_mode)) {
        subfolders.push_back(std::move(path));
      } else if (S_ISREG(info.st_mode)) {
        // A second link to a file already listed is the same file, not a copy of it.
        if (listed_.insert({info.st_dev, info.st_ino}).second) listing_.files.push_back(std::move(path));
      }
    }
    for (const std::string& subfolder : subfolders) {
      if (!Enter(subfolder)) return false;
    }
    return true;
  }

 private:
  FolderListing& listing_;
  const WalkStep& step_;
  std::set<Identity> entered_;
  std::set<Identity> listed_;
};

}  // namespace

FolderListing PosixFolderWalker::ListFiles(std::string_view folder, const WalkStep& step) {
  FolderListing listing;
  Walk walk(listing, step);
  listing.stopped = !walk.Enter(std::string(folder));
  return listing;
}

}  // namespace vellumark::platform
