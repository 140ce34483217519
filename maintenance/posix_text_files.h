#pragma once
// Text files on POSIX systems, for the native build's tests and benchmarks. Paths go to the system as
// the bytes they are.

#include "maintenance/text_file.h"

namespace vellumark::maintenance {

class PosixTextFiles final : public TextFiles {
 public:
  std::unique_ptr<TextFile> OpenForWriting(std::string_view path) override;
};

}  // namespace vellumark::maintenance
