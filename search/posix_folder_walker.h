#pragma once
// The folder walk on POSIX systems, for the native build: names are taken as the bytes they are.

#include "search/folder_walk.h"

namespace vellumark::search {

class PosixFolderWalker final : public FolderWalker {
 public:
  FolderListing ListFiles(std::string_view folder, const WalkStep& step) override;
};

}  // namespace vellumark::search
