#pragma once
// Files opened by handle id and read through memory-mapped views: small reads through a read
// window kept per handle, whole stretches as views handed to the caller. Each user of the layer
// has an instance of its own; instances share nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fingerprint/handle_registry.h"
#include "fingerprint/view_table.h"
#include "platform/system_calls.h"

namespace vellumark::fingerprint {

// Open modes: what the handle may do and how the file is found or made.
inline constexpr int kOpenRead = 1;       // read, existing file only
inline constexpr int kOpenReadWrite = 3;  // read and write, existing file only
inline constexpr int kOpenCreateNew = 4;  // read and write, always a new empty file
inline constexpr int kOpenOrCreate = 6;   // read and write, created when missing
// Share modes: what other handles may do meanwhile.
inline constexpr int kShareReadWrite = 1;
inline constexpr int kShareWrite = 2;
inline constexpr int kShareRead = 3;
inline constexpr int kShareNone = 4;
// Seek origins.
inline constexpr int kFromStart = 1;
inline constexpr int kFromEnd = 2;
inline constexpr int kFromCurrent = 3;

class FileAccessLayer {
 public:
  static constexpr std::uint32_t kReadWindowBytes = 81920;
  static constexpr std::uint32_t kTouchStride = 4096;

  struct ReadResult {
    std::string bytes;  // empty on failure
    bool ok = false;
  };
  struct View {
    const std::byte* data = nullptr;
    std::uint32_t length = 0;
    explicit operator bool() const { return data != nullptr; }
  };

  explicit FileAccessLayer(platform::SystemCalls& calls);
  FileAccessLayer(const FileAccessLayer&) = delete;
  FileAccessLayer& operator=(const FileAccessLayer&) = delete;
  ~FileAccessLayer();

  // A handle id, 0 when the modes are unknown or the system refuses the file. Files are opened for
  // sequential scanning unless `flags` carries kRandomAccessFlag.
  std::uint32_t Open(std::string_view path, int open_mode = kOpenReadWrite, int share_mode = kShareReadWrite,
                     std::uint32_t flags = 0);
  // Releases the read window, the mapping and every view of the handle, then the file.
  void Close(std::uint32_t id);
  // Moves the position, clamped to 0 and the size. False for an unknown id or origin.
  bool Seek(std::uint32_t id, std::int64_t offset, int origin = kFromStart);
  // Up to `count` bytes at the position, which advances past them.
  ReadResult Read(std::uint32_t id, std::uint32_t count);
  // True when the position has reached the size; an unknown id reads as an empty file.
  bool AtEnd(std::uint32_t id);
  // A view of up to `count` bytes at the position (0: the whole file from its start), registered for
  // ReleaseView; the position moves past it. With `touch`, one byte per page is read so the pages
  // are resident before the caller needs them.
  View MapView(std::uint32_t id, std::uint32_t count, bool touch);
  bool ReleaseView(const void* data);

  // Figures for tests and diagnostics.
  std::uint32_t OpenHandleCount() const { return registry_.SlotsInUse(); }
  std::uint32_t RegistryPageCount() const { return registry_.PageCount(); }
  std::size_t LiveViewCount() const { return views_.LiveCount(); }
  std::size_t ViewTableCapacity() const { return views_.Capacity(); }

 private:
  struct HandleRecord;
  bool Refresh(HandleRecord& record);
  const std::byte* WindowAddress(HandleRecord& record, std::int64_t position, std::uint32_t count);

  platform::SystemCalls& calls_;
  const std::uint32_t granularity_;
  HandleRegistry registry_;
  ViewTable views_;
};

}  // namespace vellumark::fingerprint
