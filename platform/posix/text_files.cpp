/*
 * Opens a path for writing and wraps the descriptor in a TextFile that writes everything it is
 * given across short and interrupted writes, and closes the descriptor once, through Close or the
 * destructor.
 */
#include "platform/posix/text_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vellumark::platform {
namespace {

class PosixTextFile final : public TextFile {
 public:
  explicit PosixTextFile(int fd) : fd_(fd) {}
  ~PosixTextFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixTextFile(const PosixTextFile&) = delete;
  PosixTextFile& operator=(const PosixTextFile&) = delete;

  bool SeekToStart() override { return fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0; }

  bool Write(std::string_view bytes) override {
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      // A zero-byte or failed write returns false, and bytes already written stay in the file.
      if (written <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  }

  bool Close() override {
    if (fd_ < 0) return false;
    const int fd = fd_;
    // Cleared before closing so the destructor never closes the descriptor again, even when close
    // fails.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<TextFile> PosixTextFiles::OpenForWriting(std::string_view path) {
  // The system takes a terminated name, and a zero byte inside would name another file.
  if (path.empty() || path.find('\0') != std::string_view::npos) return nullptr;
  const std::string name(path);
  int fd;
  do {
    // Mode 0666 is narrowed by the process umask.
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixTextFile>(fd);
}

}  // namespace vellumark::platform
