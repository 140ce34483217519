#pragma once
// The seam through which exports reach the system: a text file opened for writing. Paths are code
// page 936 byte strings; each platform hands them to the system in its own way (UTF-16 on Windows).
// Failures are results, so an export can tell the user which step went wrong.

#include <memory>
#include <string_view>

namespace vellumark::platform {

class TextFile {
 public:
  virtual ~TextFile() = default;  // closes the file if Close was not called
  virtual bool SeekToStart() = 0;
  // Writes all of `bytes` at the current position; false when the system took less.
  virtual bool Write(std::string_view bytes) = 0;
  // Closes the file; false when the system reports that what was written did not reach it.
  virtual bool Close() = 0;
};

class TextFiles {
 public:
  virtual ~TextFiles() = default;
  // Opens `path` for writing, creating it or emptying it, shared with other readers and writers;
  // nullptr when the system refuses.
  virtual std::unique_ptr<TextFile> OpenForWriting(std::string_view path) = 0;
};

}  // namespace vellumark::platform
