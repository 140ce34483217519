#pragma once
// Text files on POSIX systems, for the native build's tests and benchmarks. Paths go to the system as
// the bytes they are.

#include "platform/text_files.h"

namespace vellumark::platform {

class PosixTextFiles final : public TextFiles {
 public:
  std::unique_ptr<TextFile> OpenForWriting(std::string_view path) override;
};

}  // namespace vellumark::platform
