#pragma once
// The folder walk on Windows: wide names from the system, turned into code page 936 paths in the
// one place that converts. A name without an exact code page 936 form is skipped and counted, never
// stored mangled, since a changed name would point at another file or at none.

#include "platform/folder_walker.h"

namespace vellumark::platform {

class Win32FolderWalker final : public FolderWalker {
 public:
  FolderListing ListFiles(std::string_view folder, const WalkStep& step) override;
};

}  // namespace vellumark::platform
