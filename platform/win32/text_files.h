#pragma once
// Text files for the exports on Windows: code page 936 paths reach the system as UTF-16.

#include "platform/text_files.h"

namespace vellumark::platform {

class Win32TextFiles final : public TextFiles {
 public:
  std::unique_ptr<TextFile> OpenForWriting(std::string_view path) override;
};

}  // namespace vellumark::platform
