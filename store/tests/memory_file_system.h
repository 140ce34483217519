#pragma once
// An in-memory file system for tests, with a crash model: every write since a file's last Sync
// is pending, and a crash resolves each pending write by dropping it, keeping it or garbling it.
// A countdown can make the system "lose power" in the middle of any mutating call.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "store/file_seam.h"

namespace vellumark::store::testing {

// Memory of the simulated disk itself, taken with malloc: tests that make the program's operator new
// fail must not make the disk fail with it.
template <typename T>
struct DiskAllocator {
  using value_type = T;
  DiskAllocator() = default;
  template <typename U>
  DiskAllocator(const DiskAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (void* p = std::malloc(n * sizeof(T))) return static_cast<T*>(p);
    std::abort();  // the test machine itself is out of memory
  }
  void deallocate(T* p, std::size_t) { std::free(p); }
  template <typename U>
  bool operator==(const DiskAllocator<U>&) const {
    return true;
  }
};

class MemoryFileSystem : public FileSystem {
 public:
  IoStatus Open(std::string_view path, OpenMode mode, std::unique_ptr<File>* file) override;
  bool Exists(std::string_view path) override;
  // Files here are names alone, with no folders to hold them: every folder is already there.
  // Files need no folders here; the folders asked for are kept, so tests can see which were made.
  IoStatus CreateFolder(std::string_view path) override {
    folders_made_.emplace_back(path);
    return IoStatus::kOk;
  }
  const std::vector<std::string>& folders_made() const { return folders_made_; }
  IoStatus Remove(std::string_view path) override;
  IoStatus Replace(std::string_view from, std::string_view to) override;
  std::string FullPath(std::string_view path) override;

  // The bytes a reader sees now (pending writes included); nullptr when there is no such file.
  std::vector<std::uint8_t>* Contents(std::string_view path);
  void SetContents(std::string_view path, std::vector<std::uint8_t> bytes);  // durable at once

  // After `operations` more mutating calls (writes, truncates, syncs, creates, removes,
  // replaces), that call and all later ones fail as if the machine had stopped.
  void CrashAfter(std::int64_t operations, std::uint64_t seed);
  bool crashed() const { return crashed_; }
  // Resolves every pending write the way a power cut might, then lets the system work again.
  // Call once the writers of the crashed run are gone.
  void Restart();

  // The `count` mutating calls after the next `skip` ones fail, as on a full or failing disk,
  // without a crash: what was written stays, and later calls work again.
  void FailCalls(std::int64_t skip, std::int64_t count) {
    fail_from_ = mutating_calls_ + skip;
    fail_to_ = fail_from_ + count;
  }

  std::int64_t mutating_calls() const { return mutating_calls_; }

 private:
  std::vector<std::string> folders_made_;
  struct PendingChange {
    bool truncate = false;
    std::uint64_t offset = 0;  // or the new size of a truncate
    std::vector<std::uint8_t, DiskAllocator<std::uint8_t>> bytes;
  };
  struct Node {
    std::vector<std::uint8_t> data;  // what readers see
    std::vector<std::uint8_t, DiskAllocator<std::uint8_t>>
        durable;  // what survives a crash, before pending changes
    std::vector<PendingChange, DiskAllocator<PendingChange>> pending;
    bool write_locked = false;
  };
  class MemoryFile;

  // Counts a mutating call; false once the machine has stopped.
  bool Tick();
  Node* Find(std::string_view path);

  std::map<std::string, std::shared_ptr<Node>> files_;
  std::int64_t countdown_ = -1;
  std::int64_t mutating_calls_ = 0;
  std::int64_t fail_from_ = -1;
  std::int64_t fail_to_ = -1;
  bool crashed_ = false;
  std::mt19937_64 rng_;
};

}  // namespace vellumark::store::testing
