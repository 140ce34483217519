#pragma once
// The file seam of the record store. The engine sees files only through these two interfaces, so
// tests can put a fault-injecting file system underneath and the two platforms each keep their
// system calls in one place. Paths are code page 936 byte strings; the Windows implementation
// hands them to the system as UTF-16. A path the system cannot be given as it is (a zero byte inside,
// or on Windows bytes that are not valid code page 936) fails with kError and touches no file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vellumark::platform {

enum class IoStatus {
  kOk,
  kNotFound,  // no such file or directory
  kExists,    // exclusive create found a file
  kLocked,    // another process holds the file for writing (or, on replace, keeps it open)
  kError,     // any other refusal of the system
};

class File {
 public:
  virtual ~File() = default;  // closes the file and drops its lock
  // Reads up to out.size() bytes at `offset`; `*read` is short only at the end of the file.
  virtual IoStatus ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t* read) = 0;
  virtual IoStatus WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;
  virtual IoStatus Size(std::uint64_t* size) = 0;
  virtual IoStatus Truncate(std::uint64_t size) = 0;
  // Returns once every byte written so far is on stable storage.
  virtual IoStatus Sync() = 0;
};

enum class OpenMode {
  kRead,              // shared reading; fails with kNotFound when missing
  kReadWrite,         // exclusive writer lock; kLocked while another handle (any process) has it
  kCreateNew,         // like kReadWrite, but the file must not exist yet
  kCreateOrTruncate,  // like kReadWrite, emptying or creating the file (for temporary files)
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual IoStatus Open(std::string_view path, OpenMode mode, std::unique_ptr<File>* file) = 0;
  virtual bool Exists(std::string_view path) = 0;
  // Creates one folder; a folder already there is no failure.
  virtual IoStatus CreateFolder(std::string_view path) = 0;
  virtual IoStatus Remove(std::string_view path) = 0;
  // Atomically puts `from` in place of `to` and makes the change durable (the directory entry
  // included); retries briefly while another program holds `to` open. The caller syncs `from` first,
  // and on Windows closes its own handles to both files.
  virtual IoStatus Replace(std::string_view from, std::string_view to) = 0;
  // An absolute, normalised form of `path`, used to tell whether two paths name the same table. It is
  // a key for comparing, not a name to open (Windows upper-cases it, as its file systems compare
  // names); empty when the path cannot be represented, which callers treat as a failure.
  virtual std::string FullPath(std::string_view path) = 0;
};

// The file system of the platform the program runs on.
FileSystem& PlatformFileSystem();

}  // namespace vellumark::platform
