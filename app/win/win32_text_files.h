#pragma once
// Text files for the exports on Windows: code page 936 paths reach the system as UTF-16.

#include "maintenance/text_file.h"

namespace vellumark::app {

class Win32TextFiles final : public maintenance::TextFiles {
 public:
  std::unique_ptr<maintenance::TextFile> OpenForWriting(std::string_view path) override;
};

}  // namespace vellumark::app
