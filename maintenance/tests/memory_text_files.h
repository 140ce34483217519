#pragma once
// Text files in memory for tests, with the refusals a real system can give: an open, a seek, a write
// after some bytes, or the close.

#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "platform/text_files.h"

namespace vellumark::maintenance::testing {

class MemoryTextFiles final : public platform::TextFiles {
 public:
  std::unique_ptr<platform::TextFile> OpenForWriting(std::string_view path) override;

  // The file's bytes, or nullptr when it was never created.
  const std::string* Contents(std::string_view path) const;
  void SetContents(std::string_view path, std::string bytes) { files_[std::string(path)] = std::move(bytes); }

  bool refuse_open = false;
  bool refuse_seek = false;
  bool refuse_close = false;
  // Writes fail once the file would hold more than this many bytes; what fits is kept.
  std::size_t room = std::numeric_limits<std::size_t>::max();
  int open_files = 0;  // files opened and not yet closed or destroyed

 private:
  class File;
  std::map<std::string, std::string, std::less<>> files_;
};

}  // namespace vellumark::maintenance::testing
