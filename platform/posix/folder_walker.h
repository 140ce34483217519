#pragma once
// The folder walk on POSIX systems, for the native build: names are taken as the bytes they are.

#include "platform/folder_walker.h"

namespace vellumark::platform {

class PosixFolderWalker final : public FolderWalker {
 public:
  FolderListing ListFiles(std::string_view folder, const WalkStep& step) override;
};

}  // namespace vellumark::platform
