#pragma once
// The operating-system calls under the file access layer: files, their size, mappings and views.
// One implementation calls Win32, the other POSIX; tests wrap either to count calls or inject
// faults. Handles cross this seam as plain numbers and are owned by the RAII types below.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace vellumark::platform {

enum class FileAccess { kRead, kReadWrite };
enum class FileCreation { kExistingOnly, kAlwaysNew, kOpenOrCreate };
// What other handles may do with the file while this one is open.
enum class FileSharing { kReadWrite, kWrite, kRead, kNone };

// The system's random-access and sequential-scan flags (the Win32 values, which the POSIX side
// maps to access advice).
inline constexpr std::uint32_t kRandomAccessFlag = 0x10000000;
inline constexpr std::uint32_t kSequentialScanFlag = 0x08000000;

struct OpenRequest {
  FileAccess access = FileAccess::kRead;
  FileCreation creation = FileCreation::kExistingOnly;
  FileSharing sharing = FileSharing::kReadWrite;
  std::uint32_t flags = 0;
};

using SystemHandle = std::intptr_t;
inline constexpr SystemHandle kNoHandle = -1;

class SystemCalls {
 public:
  virtual ~SystemCalls() = default;
  // `path` is a code page 936 byte string. kNoHandle on failure.
  virtual SystemHandle OpenFile(std::string_view path, const OpenRequest& request) = 0;
  virtual void CloseFile(SystemHandle file) = 0;
  virtual std::optional<std::int64_t> FileSize(SystemHandle file) = 0;
  // Reads up to `into.size()` bytes at `offset`; how many came (0 at the end), nothing on failure.
  virtual std::optional<std::size_t> ReadAt(SystemHandle file, std::uint64_t offset,
                                            std::span<std::byte> into) = 0;
  // A mapping of the whole (non-empty) file; kNoHandle on failure.
  virtual SystemHandle CreateMapping(SystemHandle file, bool writable) = 0;
  virtual void CloseMapping(SystemHandle mapping) = 0;
  // Maps `length` bytes at `offset`, which is a multiple of AllocationGranularity(). With `prefault`
  // the system may bring the pages in right away (one call instead of a fault per page).
  virtual void* MapView(SystemHandle mapping, bool writable, std::uint64_t offset, std::size_t length,
                        bool prefault) = 0;
  virtual bool UnmapView(void* base, std::size_t length) = 0;
  virtual std::uint32_t AllocationGranularity() = 0;
  // The size of the file at `path`, asked of the directory entry without opening the file;
  // nothing when there is no such regular file.
  virtual std::optional<std::int64_t> QuerySize(std::string_view path) = 0;
};

// The calls of the platform the program runs on.
SystemCalls& PlatformSystemCalls();

// Reads up to `into.size()` bytes at `offset` across short reads: how many came (fewer only at the
// end of the file), nothing when a read fails.
std::optional<std::size_t> ReadFullyAt(SystemCalls& calls, SystemHandle file, std::uint64_t offset,
                                       std::span<std::byte> into);

// An open file; closes it when it goes.
class UniqueFile {
 public:
  UniqueFile() = default;
  UniqueFile(SystemCalls* calls, SystemHandle handle) : calls_(calls), handle_(handle) {}
  UniqueFile(UniqueFile&& other) noexcept { *this = std::move(other); }
  UniqueFile& operator=(UniqueFile&& other) noexcept {
    if (this != &other) {
      Reset();
      calls_ = std::exchange(other.calls_, nullptr);
      handle_ = std::exchange(other.handle_, kNoHandle);
    }
    return *this;
  }
  ~UniqueFile() { Reset(); }
  void Reset() {
    if (handle_ != kNoHandle) calls_->CloseFile(std::exchange(handle_, kNoHandle));
  }
  SystemHandle Get() const { return handle_; }
  explicit operator bool() const { return handle_ != kNoHandle; }

 private:
  SystemCalls* calls_ = nullptr;
  SystemHandle handle_ = kNoHandle;
};

// A file mapping; closes it when it goes.
class UniqueMapping {
 public:
  UniqueMapping() = default;
  UniqueMapping(SystemCalls* calls, SystemHandle handle) : calls_(calls), handle_(handle) {}
  UniqueMapping(UniqueMapping&& other) noexcept { *this = std::move(other); }
  UniqueMapping& operator=(UniqueMapping&& other) noexcept {
    if (this != &other) {
      Reset();
      calls_ = std::exchange(other.calls_, nullptr);
      handle_ = std::exchange(other.handle_, kNoHandle);
    }
    return *this;
  }
  ~UniqueMapping() { Reset(); }
  void Reset() {
    if (handle_ != kNoHandle) calls_->CloseMapping(std::exchange(handle_, kNoHandle));
  }
  SystemHandle Get() const { return handle_; }
  explicit operator bool() const { return handle_ != kNoHandle; }

 private:
  SystemCalls* calls_ = nullptr;
  SystemHandle handle_ = kNoHandle;
};

// A mapped view; unmapped when it goes unless Unmap already did it.
class UniqueView {
 public:
  UniqueView() = default;
  UniqueView(SystemCalls* calls, void* base, std::size_t length)
      : calls_(calls), base_(base), length_(length) {}
  UniqueView(UniqueView&& other) noexcept { *this = std::move(other); }
  UniqueView& operator=(UniqueView&& other) noexcept {
    if (this != &other) {
      Unmap();
      calls_ = std::exchange(other.calls_, nullptr);
      base_ = std::exchange(other.base_, nullptr);
      length_ = std::exchange(other.length_, 0);
    }
    return *this;
  }
  ~UniqueView() { Unmap(); }
  // True when a view was mapped and the system unmapped it.
  bool Unmap() {
    if (base_ == nullptr) return false;
    const bool unmapped = calls_->UnmapView(base_, length_);
    if (unmapped) base_ = nullptr;
    return unmapped;
  }
  std::byte* Base() const { return static_cast<std::byte*>(base_); }
  explicit operator bool() const { return base_ != nullptr; }

 private:
  SystemCalls* calls_ = nullptr;
  void* base_ = nullptr;
  std::size_t length_ = 0;
};

}  // namespace vellumark::platform
