#pragma once
// The system calls the result actions make on files and folders, behind an interface so the
// actions run on a fake in tests. Paths are code page 936 texts; an implementation that hands them
// to the system converts them itself, and a path it cannot convert fails.

#include <string_view>

namespace vellumark::platform {

class FileOperations {
 public:
  virtual ~FileOperations() = default;

  // Whether a file or a folder of that name is there.
  virtual bool Exists(std::string_view path) = 0;
  // Whether the path names a folder, whatever its other attributes (read-only, hidden).
  virtual bool IsFolder(std::string_view path) = 0;
  // Copies a file, replacing a file already at the target. Folders are not copied.
  virtual bool CopyReplacing(std::string_view from, std::string_view to) = 0;
  // Moves or renames a file or a folder; fails when the target exists.
  virtual bool MoveNoReplace(std::string_view from, std::string_view to) = 0;
};

}  // namespace vellumark::platform
