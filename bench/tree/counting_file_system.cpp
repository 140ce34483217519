/*
 * Wraps each file the inner file system opens so that its Sync calls are counted and timed in the
 * owning CountingFileSystem, and counts Replace calls. Every other call passes straight through.
 * Opened files hold references to those counters, so the file system must outlive every file it
 * hands out.
 */
#include "tree/counting_file_system.h"

#include <chrono>

namespace vellumark::bench {

class CountingFileSystem::CountingFile final : public store::File {
 public:
  // Every file opened through one CountingFileSystem adds to the same two counters.
  CountingFile(std::unique_ptr<store::File> inner, int& syncs, double& sync_seconds)
      : inner_(std::move(inner)), syncs_(syncs), sync_seconds_(sync_seconds) {}
  store::IoStatus ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t* read) override {
    return inner_->ReadAt(offset, out, read);
  }
  store::IoStatus WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    return inner_->WriteAt(offset, data);
  }
  store::IoStatus Size(std::uint64_t* size) override { return inner_->Size(size); }
  store::IoStatus Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
  store::IoStatus Sync() override {
    // Counted before the call, so a sync that fails is still counted and timed.
    ++syncs_;
    const auto start = std::chrono::steady_clock::now();
    const store::IoStatus status = inner_->Sync();
    sync_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status;
  }

 private:
  std::unique_ptr<store::File> inner_;
  int& syncs_;
  double& sync_seconds_;
};

store::IoStatus CountingFileSystem::Open(std::string_view path, store::OpenMode mode,
                                         std::unique_ptr<store::File>* file) {
  std::unique_ptr<store::File> opened;
  const store::IoStatus status = inner_.Open(path, mode, &opened);
  // On failure `*file` is left as the caller passed it.
  if (status == store::IoStatus::kOk) {
    *file = std::make_unique<CountingFile>(std::move(opened), syncs_, sync_seconds_);
  }
  return status;
}

store::IoStatus CountingFileSystem::Replace(std::string_view from, std::string_view to) {
  // Counted even when the inner replacement fails.
  ++replaces_;
  return inner_.Replace(from, to);
}

}  // namespace vellumark::bench
