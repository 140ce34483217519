/*
 * Holds files and folders in one map from path to entry, with refused targets in a set; a copy
 * overwrites a file but never a folder, and a move never replaces and carries a folder's
 * descendants by rekeying their map nodes.
 */
#include "search/tests/fake_file_operations.h"

#include <vector>

namespace vellumark::search::testing {

const std::string* FakeFileOperations::Content(const std::string& path) const {
  auto it = entries_.find(path);
  return it == entries_.end() ? nullptr : &it->second.content;
}

bool FakeFileOperations::IsFolder(std::string_view path) {
  auto it = entries_.find(std::string(path));
  return it != entries_.end() && it->second.folder;
}

bool FakeFileOperations::CopyReplacing(std::string_view from, std::string_view to) {
  auto source = entries_.find(std::string(from));
  if (source == entries_.end() || source->second.folder || refused_.contains(std::string(to))) return false;
  auto target = entries_.find(std::string(to));
  if (target != entries_.end() && target->second.folder) return false;
  entries_[std::string(to)] = source->second;
  return true;
}

bool FakeFileOperations::MoveNoReplace(std::string_view from, std::string_view to) {
  ++moves_;
  // The move is counted before the hook runs, so refused moves count too.
  if (before_move && !before_move(from, to)) return false;
  const std::string old_path(from);
  const std::string new_path(to);
  if (!entries_.contains(old_path) || entries_.contains(new_path) || refused_.contains(new_path)) {
    return false;
  }
  // A folder takes everything below it along.
  std::vector<std::string> moving;
  // The trailing backslash keeps a sibling such as C:\a\sub2 out when C:\a\sub moves.
  for (const auto& [path, entry] : entries_) {
    if (path == old_path || path.starts_with(old_path + "\\")) moving.push_back(path);
  }
  for (const std::string& path : moving) {
    auto node = entries_.extract(path);
    // For example, C:\a\sub\in.txt moved to D:\b\sub becomes D:\b\sub\in.txt.
    node.key() = new_path + path.substr(old_path.size());
    entries_.insert(std::move(node));
  }
  return true;
}

}  // namespace vellumark::search::testing
