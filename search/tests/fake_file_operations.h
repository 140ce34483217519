#pragma once
// Files and folders in memory for the result actions' tests: copies and moves behave as the
// system's do (a copy replaces a file but never copies a folder, a move never replaces and takes a
// folder's contents along), and chosen paths refuse to be written.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/file_operations.h"

namespace vellumark::search::testing {

class FakeFileOperations final : public platform::FileOperations {
 public:
  void AddFile(const std::string& path, std::string content) { entries_[path] = {false, std::move(content)}; }
  void AddFolder(const std::string& path) { entries_[path] = {true, {}}; }
  // Copies and moves to this target fail.
  void Refuse(const std::string& target) { refused_.insert(target); }
  // Asked before every move; false makes the move fail as if the system had refused it.
  std::function<bool(std::string_view from, std::string_view to)> before_move;

  // "" for a folder; nullptr when nothing is at the path.
  const std::string* Content(const std::string& path) const;
  int moves() const { return moves_; }

  bool Exists(std::string_view path) override { return entries_.contains(std::string(path)); }
  bool IsFolder(std::string_view path) override;
  bool CopyReplacing(std::string_view from, std::string_view to) override;
  bool MoveNoReplace(std::string_view from, std::string_view to) override;

 private:
  struct Entry {
    bool folder = false;
    std::string content;
  };
  std::map<std::string, Entry> entries_;
  std::set<std::string> refused_;
  int moves_ = 0;
};

}  // namespace vellumark::search::testing
