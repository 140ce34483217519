// POSIX calls for the native build. POSIX has no share modes, so sharing is accepted and not
// enforced; a mapping is just the open descriptor, since mmap maps from the file itself.

#include "platform/system_calls.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vellumark::platform {
namespace {

// Handles here are plain file descriptors: OpenFile hands back the descriptor, and CloseFile,
// FileSize, ReadAt and the mapping calls cast it back to an int.
class PosixSystemCalls final : public SystemCalls {
 public:
  SystemHandle OpenFile(std::string_view path, const OpenRequest& request) override {
    // Any creation value other than the two below adds no O_CREAT, so a missing file gives
    // kNoHandle.
    int flags = request.access == FileAccess::kRead ? O_RDONLY : O_RDWR;
    if (request.creation == FileCreation::kAlwaysNew) flags |= O_CREAT | O_TRUNC;
    if (request.creation == FileCreation::kOpenOrCreate) flags |= O_CREAT;
    // A zero byte would end the name early and open another file.
    if (path.empty() || path.find('\0') != std::string_view::npos) return kNoHandle;
    const std::string name(path);
    const int fd = ::open(name.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return kNoHandle;
    struct stat info;
    // Opening a directory read-only succeeds on POSIX, so fstat rejects it here, and the
    // descriptor is closed first so it does not leak.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
      ::close(fd);
      return kNoHandle;
    }
    // posix_fadvise is only a hint and its result is ignored, so a refusal never fails the open.
    if (request.flags & kSequentialScanFlag) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (request.flags & kRandomAccessFlag) ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    return fd;
  }

  void CloseFile(SystemHandle file) override { ::close(static_cast<int>(file)); }

  std::optional<std::int64_t> FileSize(SystemHandle file) override {
    struct stat info;
    if (::fstat(static_cast<int>(file), &info) != 0) return std::nullopt;
    return static_cast<std::int64_t>(info.st_size);
  }

  // The mapping is the file descriptor itself, so CloseMapping must do nothing; only CloseFile may
  // close it.
  SystemHandle CreateMapping(SystemHandle file, bool) override { return file; }
  void CloseMapping(SystemHandle) override {}

  void* MapView(SystemHandle mapping, bool writable, std::uint64_t offset, std::size_t length,
                bool prefault) override {
    const int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    const int flags = prefault ? MAP_SHARED | MAP_POPULATE : MAP_SHARED;
    // mmap requires an offset that is a multiple of the page size, which AllocationGranularity
    // reports.
    void* base =
        ::mmap(nullptr, length, protection, flags, static_cast<int>(mapping), static_cast<off_t>(offset));
    return base == MAP_FAILED ? nullptr : base;
  }

  std::optional<std::size_t> ReadAt(SystemHandle file, std::uint64_t offset,
                                    std::span<std::byte> into) override {
    // One pread per call, so the count can be shorter than into.size(), and 0 means end of file;
    // only EINTR is retried.
    for (;;) {
      const ssize_t got =
          ::pread(static_cast<int>(file), into.data(), into.size(), static_cast<off_t>(offset));
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return std::nullopt;
    }
  }

  bool UnmapView(void* base, std::size_t length) override { return ::munmap(base, length) == 0; }

  std::uint32_t AllocationGranularity() override {
    return static_cast<std::uint32_t>(::sysconf(_SC_PAGESIZE));
  }

  std::optional<std::int64_t> QuerySize(std::string_view path) override {
    if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string name(path);
    struct stat info;
    // stat follows links, so a link to a regular file reports its target's size; folders and other
    // non-regular files give nullopt.
    if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::int64_t>(info.st_size);
  }
};

}  // namespace

SystemCalls& PlatformSystemCalls() {
  static PosixSystemCalls calls;
  return calls;
}

}  // namespace vellumark::platform
