#pragma once
// The result actions' file calls on the system: the code page 936 paths go to the wide calls, so
// they reach the file system as they were stored whatever the system's own code page is.

#include "platform/file_operations.h"

namespace vellumark::platform {

class Win32FileOperations final : public FileOperations {
 public:
  bool Exists(std::string_view path) override;
  bool IsFolder(std::string_view path) override;
  bool CopyReplacing(std::string_view from, std::string_view to) override;
  bool MoveNoReplace(std::string_view from, std::string_view to) override;
};

}  // namespace vellumark::platform
