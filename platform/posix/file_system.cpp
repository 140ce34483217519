// The file seam over POSIX calls, for the native build. Paths are byte strings handed to the system
// unchanged. The writer lock is flock, which belongs to the open file description: it shuts out a
// second writer in another process and in this one alike, and closing some other descriptor of the
// same file (as fcntl locks would) cannot drop it.

#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <vector>

namespace vellumark::platform {
namespace {

// A path with a zero byte would reach the system cut short, naming some other file.
bool UsablePath(std::string_view path) { return !path.empty() && path.find('\0') == std::string_view::npos; }

IoStatus FromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return IoStatus::kNotFound;
    case EEXIST:
      return IoStatus::kExists;
    case EWOULDBLOCK:
      return IoStatus::kLocked;
    default:
      return IoStatus::kError;
  }
}

bool FitsOffset(std::uint64_t offset, std::size_t size) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  return offset <= kMax && size <= kMax - offset;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

class PosixFile final : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}

  IoStatus ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t* read) override {
    *read = 0;
    if (!FitsOffset(offset, out.size())) return IoStatus::kError;
    while (*read < out.size()) {
      const ssize_t got =
          pread(fd_.get(), out.data() + *read, out.size() - *read, static_cast<off_t>(offset + *read));
      if (got < 0) {
        if (errno == EINTR) continue;
        return IoStatus::kError;
      }
      if (got == 0) break;  // end of file
      *read += static_cast<std::size_t>(got);
    }
    return IoStatus::kOk;
  }

  IoStatus WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    if (!FitsOffset(offset, data.size())) return IoStatus::kError;
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t put =
          pwrite(fd_.get(), data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return IoStatus::kError;
      }
      done += static_cast<std::size_t>(put);
    }
    return IoStatus::kOk;
  }

  IoStatus Size(std::uint64_t* size) override {
    struct stat info {};
    if (fstat(fd_.get(), &info) != 0) return IoStatus::kError;
    *size = static_cast<std::uint64_t>(info.st_size);
    return IoStatus::kOk;
  }

  IoStatus Truncate(std::uint64_t size) override {
    if (!FitsOffset(size, 0)) return IoStatus::kError;
    while (ftruncate(fd_.get(), static_cast<off_t>(size)) != 0) {
      if (errno != EINTR) return IoStatus::kError;
    }
    return IoStatus::kOk;
  }

  IoStatus Sync() override { return fsync(fd_.get()) == 0 ? IoStatus::kOk : IoStatus::kError; }

 private:
  Descriptor fd_;  // closing it drops the writer lock
};

std::string_view DirectoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A rename is durable only once the directory that holds the new entry is on disk.
IoStatus SyncDirectory(std::string_view directory) {
  const std::string name(directory);
  Descriptor fd(open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return FromErrno(errno);
  return fsync(fd.get()) == 0 ? IoStatus::kOk : IoStatus::kError;
}

std::string RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// Absolute form with ".", ".." and repeated slashes folded, for paths whose directory does not exist.
std::string LexicalFullPath(std::string_view path) {
  std::string absolute;
  if (path.empty() || path[0] != '/') {
    std::vector<char> buffer(PATH_MAX);
    if (getcwd(buffer.data(), buffer.size()) == nullptr) return {};
    absolute = buffer.data();
    absolute += '/';
  }
  absolute += path;
  std::vector<std::string_view> parts;
  std::string_view rest = absolute;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string result;
  for (std::string_view part : parts) {
    result += '/';
    result += part;
  }
  return result.empty() ? "/" : result;
}

class PosixFileSystem final : public FileSystem {
 public:
  IoStatus Open(std::string_view path, OpenMode mode, std::unique_ptr<File>* file) override {
    file->reset();
    if (!UsablePath(path)) return IoStatus::kError;
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kRead:
        flags |= O_RDONLY;
        break;
      case OpenMode::kReadWrite:
        flags |= O_RDWR;
        break;
      case OpenMode::kCreateNew:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
      case OpenMode::kCreateOrTruncate:
        // Not O_TRUNC: emptying must wait until we hold the lock, or we would cut another writer's file.
        flags |= O_RDWR | O_CREAT;
        break;
    }
    const std::string name(path);
    Descriptor fd(open(name.c_str(), flags, 0666));
    if (fd.get() < 0) return FromErrno(errno);
    struct stat info {};
    if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return IoStatus::kError;
    if (mode != OpenMode::kRead) {
      while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return FromErrno(errno);
      }
      if (mode == OpenMode::kCreateOrTruncate && ftruncate(fd.get(), 0) != 0) return IoStatus::kError;
    }
    // The handle object exists before the descriptor leaves `fd`, so running out of memory here
    // cannot leak the descriptor and its lock.
    auto opened = std::make_unique<PosixFile>(fd.get());
    fd.release();
    *file = std::move(opened);
    return IoStatus::kOk;
  }

  bool Exists(std::string_view path) override {
    if (!UsablePath(path)) return false;
    struct stat info {};
    return stat(std::string(path).c_str(), &info) == 0;
  }

  IoStatus CreateFolder(std::string_view path) override {
    if (!UsablePath(path)) return IoStatus::kError;
    const std::string name(path);
    if (mkdir(name.c_str(), 0777) == 0) return IoStatus::kOk;
    struct stat info {};
    return errno == EEXIST && stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? IoStatus::kOk
                                                                                      : FromErrno(errno);
  }

  IoStatus Remove(std::string_view path) override {
    if (!UsablePath(path)) return IoStatus::kError;
    return unlink(std::string(path).c_str()) == 0 ? IoStatus::kOk : FromErrno(errno);
  }

  IoStatus Replace(std::string_view from, std::string_view to) override {
    if (!UsablePath(from) || !UsablePath(to)) return IoStatus::kError;
    if (rename(std::string(from).c_str(), std::string(to).c_str()) != 0) return FromErrno(errno);
    const IoStatus synced = SyncDirectory(DirectoryOf(to));
    if (synced != IoStatus::kOk || DirectoryOf(from) == DirectoryOf(to)) return synced;
    return SyncDirectory(DirectoryOf(from));
  }

  std::string FullPath(std::string_view path) override {
    if (!UsablePath(path)) return {};
    // An existing file resolves whole, so a link and its target count as one table.
    std::string resolved = RealPath(std::string(path));
    if (!resolved.empty()) return resolved;
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!name.empty() && name != "." && name != "..") {
      std::string directory = RealPath(std::string(DirectoryOf(path)));
      if (!directory.empty()) {
        if (directory.back() != '/') directory += '/';
        return directory.append(name);
      }
    }
    return LexicalFullPath(path);
  }
};

}  // namespace

FileSystem& PlatformFileSystem() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace vellumark::platform
