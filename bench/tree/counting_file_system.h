#pragma once
// A file system that hands every call to another one and counts the calls that make data durable,
// and the time they take, so a benchmark can show how many commits an operation costs.

#include <memory>
#include <string>
#include <string_view>

#include "store/file_seam.h"

namespace vellumark::bench {

class CountingFileSystem final : public store::FileSystem {
 public:
  explicit CountingFileSystem(store::FileSystem& inner) : inner_(inner) {}

  store::IoStatus Open(std::string_view path, store::OpenMode mode,
                       std::unique_ptr<store::File>* file) override;
  bool Exists(std::string_view path) override { return inner_.Exists(path); }
  store::IoStatus CreateFolder(std::string_view path) override { return inner_.CreateFolder(path); }
  store::IoStatus Remove(std::string_view path) override { return inner_.Remove(path); }
  store::IoStatus Replace(std::string_view from, std::string_view to) override;
  std::string FullPath(std::string_view path) override { return inner_.FullPath(path); }

  int syncs() const { return syncs_; }
  double sync_seconds() const { return sync_seconds_; }
  int replaces() const { return replaces_; }
  void Reset() {
    syncs_ = replaces_ = 0;
    sync_seconds_ = 0;
  }

 private:
  class CountingFile;

  store::FileSystem& inner_;
  int syncs_ = 0;
  double sync_seconds_ = 0;
  int replaces_ = 0;
};

}  // namespace vellumark::bench
