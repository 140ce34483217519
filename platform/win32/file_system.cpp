// The file seam over the Win32 wide API, for the Windows build. Paths arrive as code page 936 bytes
// and reach the system as UTF-16; a path that is not valid 936 is refused rather than guessed at,
// since a guessed name would create or open some other file. The writer lock is the share mode:
// readers share reading and writing, a writer shares only reading, so a second writer meets a
// sharing violation while readers still get in. Readers share delete as well, so that a writer can
// put a rewritten file in place while they read the old one (see set_aside.h).

#include "platform/file_system.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/set_aside.h"
#include "platform/win32/wide_text.h"

namespace vellumark::platform {
namespace {

// How long Replace keeps trying while another program (an indexer, a virus scanner) holds the target.
constexpr ULONGLONG kReplaceRetryMilliseconds = 2000;
constexpr DWORD kReplaceRetryPauseMilliseconds = 50;
// A reader finding the name missing while a replace moves files past it waits this long for the new
// file before it takes the old one set aside.
constexpr int kMissingNameRetries = 20;
constexpr DWORD kMissingNamePauseMilliseconds = 5;

IoStatus FromError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return IoStatus::kNotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return IoStatus::kExists;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return IoStatus::kLocked;
    default:
      return IoStatus::kError;
  }
}

bool HeldByAnotherProgram(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

// Synchronous handles still take an explicit offset through OVERLAPPED.
OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

constexpr std::size_t kSliceBytes = 1u << 30;

class Win32File final : public File {
 public:
  explicit Win32File(HANDLE handle) : handle_(handle) {}
  ~Win32File() override { CloseHandle(handle_); }
  Win32File(const Win32File&) = delete;
  Win32File& operator=(const Win32File&) = delete;

  IoStatus ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t* read) override {
    *read = 0;
    while (*read < out.size()) {
      const DWORD slice = static_cast<DWORD>(std::min(out.size() - *read, kSliceBytes));
      OVERLAPPED overlapped = At(offset + *read);
      DWORD got = 0;
      if (!ReadFile(handle_, out.data() + *read, slice, &got, &overlapped)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        return IoStatus::kError;
      }
      if (got == 0) break;  // end of file
      *read += got;
    }
    return IoStatus::kOk;
  }

  IoStatus WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      const DWORD slice = static_cast<DWORD>(std::min(data.size() - done, kSliceBytes));
      OVERLAPPED overlapped = At(offset + done);
      DWORD put = 0;
      if (!WriteFile(handle_, data.data() + done, slice, &put, &overlapped) || put == 0)
        return IoStatus::kError;
      done += put;
    }
    return IoStatus::kOk;
  }

  IoStatus Size(std::uint64_t* size) override {
    LARGE_INTEGER value{};
    if (!GetFileSizeEx(handle_, &value)) return IoStatus::kError;
    *size = static_cast<std::uint64_t>(value.QuadPart);
    return IoStatus::kOk;
  }

  IoStatus Truncate(std::uint64_t size) override {
    // Every read and write names its offset, so moving the file pointer here disturbs nothing.
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(handle_, position, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_)) {
      return IoStatus::kError;
    }
    return IoStatus::kOk;
  }

  IoStatus Sync() override { return FlushFileBuffers(handle_) ? IoStatus::kOk : IoStatus::kError; }

 private:
  HANDLE handle_;
};

class Win32FileSystem final : public FileSystem {
 public:
  IoStatus Open(std::string_view path, OpenMode mode, std::unique_ptr<File>* file) override {
    file->reset();
    const std::optional<std::wstring> wide = WidePath(path);
    if (!wide) return IoStatus::kError;
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD share = FILE_SHARE_READ;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
      case OpenMode::kRead:
        access = GENERIC_READ;
        // Sharing delete lets a writer's compaction or password change put its new file in place
        // while a reader (the console program) holds the table: the reader keeps the old file, whole
        // as it was at its last commit, and the writer neither waits nor fails.
        share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        break;
      case OpenMode::kReadWrite:
        break;
      case OpenMode::kCreateNew:
        disposition = CREATE_NEW;
        break;
      case OpenMode::kCreateOrTruncate:
        // The sharing check comes before the truncation, so a file another writer holds stays whole.
        disposition = CREATE_ALWAYS;
        break;
    }
    HANDLE handle =
        CreateFileW(wide->c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
      handle = OpenDuringReplace(*wide, mode, access, share);
      if (handle == INVALID_HANDLE_VALUE) SetLastError(ERROR_FILE_NOT_FOUND);
    }
    if (handle == INVALID_HANDLE_VALUE) return FromError(GetLastError());
    // Running out of memory for the handle object must not leave the file open and locked.
    try {
      *file = std::make_unique<Win32File>(handle);
    } catch (...) {
      CloseHandle(handle);
      throw;
    }
    return IoStatus::kOk;
  }

  bool Exists(std::string_view path) override {
    const std::optional<std::wstring> wide = WidePath(path);
    return wide && GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  IoStatus CreateFolder(std::string_view path) override {
    const std::optional<std::wstring> wide = WidePath(path);
    if (!wide) return IoStatus::kError;
    if (CreateDirectoryW(wide->c_str(), nullptr)) return IoStatus::kOk;
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return error == ERROR_ALREADY_EXISTS && folder ? IoStatus::kOk : FromError(error);
  }

  IoStatus Remove(std::string_view path) override {
    const std::optional<std::wstring> wide = WidePath(path);
    if (!wide) return IoStatus::kError;
    return DeleteFileW(wide->c_str()) ? IoStatus::kOk : FromError(GetLastError());
  }

  IoStatus Replace(std::string_view from, std::string_view to) override {
    const std::optional<std::wstring> wide_from = WidePath(from);
    const std::optional<std::wstring> wide_to = WidePath(to);
    if (!wide_from || !wide_to) return IoStatus::kError;
    const ULONGLONG start = GetTickCount64();
    for (;;) {
      if (MoveFileExW(wide_from->c_str(), wide_to->c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return IoStatus::kOk;
      }
      DWORD error = GetLastError();
      // Readers of our own share delete and let the file move past them at once; only a holder that
      // does not (an indexer, a scanner) is waited for.
      if (HeldByAnotherProgram(error)) {
        if (ReplacePastReaders(*wide_from, *wide_to)) return IoStatus::kOk;
        error = GetLastError();
      }
      if (!HeldByAnotherProgram(error)) return FromError(error);
      if (GetTickCount64() - start >= kReplaceRetryMilliseconds) {
        return error == ERROR_ACCESS_DENIED ? IoStatus::kError : IoStatus::kLocked;
      }
      Sleep(kReplaceRetryPauseMilliseconds);
    }
  }

  std::string FullPath(std::string_view path) override {
    const std::optional<std::wstring> wide = WidePath(path);
    if (!wide) return {};
    std::wstring full = FullPathName(*wide);
    if (full.empty()) return {};
    // Short 8.3 names are expanded; a file that does not exist yet keeps its name after its directory.
    std::wstring expanded = LongPathName(full);
    if (expanded.empty()) {
      const std::size_t slash = full.find_last_of(L'\\');
      if (slash != std::wstring::npos && slash > 0) {
        std::wstring directory = LongPathName(full.substr(0, slash));
        if (!directory.empty()) expanded = directory + full.substr(slash);
      }
    }
    if (!expanded.empty()) full = expanded;
    // The file system compares names without regard to case by upper-casing both, and so do we.
    CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    return To936(full).value_or(std::string());
  }

 private:
  // The name is missing. While a replace moves files past readers, it is missing for a moment; after
  // a crash in that moment, until the old file is put back. A writer puts it back; a reader waits for
  // the new file and otherwise reads the old one where it lies, changing nothing.
  static HANDLE OpenDuringReplace(const std::wstring& path, OpenMode mode, DWORD access, DWORD share) {
    if (mode != OpenMode::kRead && mode != OpenMode::kReadWrite) return INVALID_HANDLE_VALUE;
    const std::vector<std::wstring> aside = SetAsideFiles(path);
    if (aside.empty()) return INVALID_HANDLE_VALUE;
    const auto open = [&](const std::wstring& name) {
      return CreateFileW(name.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    if (mode == OpenMode::kReadWrite) return PutBackSetAside(path) ? open(path) : INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kMissingNameRetries; ++attempt) {
      Sleep(kMissingNamePauseMilliseconds);
      const HANDLE handle = open(path);
      if (handle != INVALID_HANDLE_VALUE) return handle;
    }
    for (const std::wstring& name : aside) {
      const HANDLE handle = open(name);
      if (handle != INVALID_HANDLE_VALUE) return handle;
    }
    return INVALID_HANDLE_VALUE;
  }

  static std::wstring FullPathName(const std::wstring& path) {
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    for (int attempt = 0; size > 0 && attempt < 3; ++attempt) {
      std::wstring buffer(size, L'\0');
      const DWORD length = GetFullPathNameW(path.c_str(), size, buffer.data(), nullptr);
      if (length > 0 && length < size) {
        buffer.resize(length);
        return buffer;
      }
      size = length;
    }
    return {};
  }

  static std::wstring LongPathName(const std::wstring& path) {
    DWORD size = GetLongPathNameW(path.c_str(), nullptr, 0);
    for (int attempt = 0; size > 0 && attempt < 3; ++attempt) {
      std::wstring buffer(size, L'\0');
      const DWORD length = GetLongPathNameW(path.c_str(), buffer.data(), size);
      if (length > 0 && length < size) {
        buffer.resize(length);
        return buffer;
      }
      size = length;
    }
    return {};
  }
};

}  // namespace

FileSystem& PlatformFileSystem() {
  static Win32FileSystem file_system;
  return file_system;
}

}  // namespace vellumark::platform
