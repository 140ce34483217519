// Win32 calls for the Windows build. Paths arrive in code page 936 and go to the system as UTF-16.

#include "platform/system_calls.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/wide_text.h"

namespace vellumark::platform {
namespace {

// The request's flags go to CreateFileW unchanged, so the shared constants must equal the Win32
// values.
static_assert(kRandomAccessFlag == FILE_FLAG_RANDOM_ACCESS);
static_assert(kSequentialScanFlag == FILE_FLAG_SEQUENTIAL_SCAN);

// Handles cross the interface as SystemHandle values cast from the HANDLE, and are cast back
// before each system call.
HANDLE AsHandle(SystemHandle handle) { return reinterpret_cast<HANDLE>(handle); }
SystemHandle FromHandle(HANDLE handle) { return reinterpret_cast<SystemHandle>(handle); }

class Win32SystemCalls final : public SystemCalls {
 public:
  SystemHandle OpenFile(std::string_view path, const OpenRequest& request) override {
    const std::optional<std::wstring> wide = WidePath(path);
    if (!wide) return kNoHandle;
    // kRead gets read access only; any other access value gets read and write.
    const DWORD access = request.access == FileAccess::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    // Any creation value other than kAlwaysNew and kOpenOrCreate opens an existing file only,
    // failing when it is missing.
    DWORD creation = OPEN_EXISTING;
    if (request.creation == FileCreation::kAlwaysNew) creation = CREATE_ALWAYS;
    if (request.creation == FileCreation::kOpenOrCreate) creation = OPEN_ALWAYS;
    // kNone leaves share at zero, so while this handle is open any other open of the file fails
    // with a sharing violation.
    DWORD share = 0;
    switch (request.sharing) {
      case FileSharing::kReadWrite:
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
      case FileSharing::kWrite:
        share = FILE_SHARE_WRITE;
        break;
      case FileSharing::kRead:
        share = FILE_SHARE_READ;
        break;
      case FileSharing::kNone:
        break;
    }
    HANDLE file = CreateFileW(wide->c_str(), access, share, nullptr, creation, request.flags, nullptr);
    return file == INVALID_HANDLE_VALUE ? kNoHandle : FromHandle(file);
  }

  void CloseFile(SystemHandle file) override { CloseHandle(AsHandle(file)); }

  std::optional<std::int64_t> FileSize(SystemHandle file) override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(AsHandle(file), &size)) return std::nullopt;
    return static_cast<std::int64_t>(size.QuadPart);
  }
  std::optional<std::size_t> ReadAt(SystemHandle file, std::uint64_t offset,
                                    std::span<std::byte> into) override {
    // The offset goes with the call, so the handle's own position is neither used nor needed.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    // Each call reads at most 1 GiB, so a caller with a larger span gets a short count and must
    // call again at the later offset.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
    DWORD got = 0;
    if (ReadFile(AsHandle(file), into.data(), want, &got, &at)) return got;
    // Past the end the read either succeeds with zero bytes or fails with ERROR_HANDLE_EOF; both
    // give 0, so end of file is an empty read, not a failure.
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    return std::nullopt;
  }

  SystemHandle CreateMapping(SystemHandle file, bool writable) override {
    HANDLE mapping =
        CreateFileMappingW(AsHandle(file), nullptr, writable ? PAGE_READWRITE : PAGE_READONLY, 0, 0, nullptr);
    return mapping == nullptr ? kNoHandle : FromHandle(mapping);
  }

  void CloseMapping(SystemHandle mapping) override { CloseHandle(AsHandle(mapping)); }

  // Windows has no prefault on mapping; the caller's touching brings the pages in.
  void* MapView(SystemHandle mapping, bool writable, std::uint64_t offset, std::size_t length,
                bool) override {
    const DWORD access = writable ? FILE_MAP_READ | FILE_MAP_WRITE : FILE_MAP_READ;
    // MapViewOfFile takes the offset as high then low DWORD and needs it to be a multiple of the
    // granularity AllocationGranularity reports.
    return MapViewOfFile(AsHandle(mapping), access, static_cast<DWORD>(offset >> 32),
                         static_cast<DWORD>(offset), length);
  }

  bool UnmapView(void* base, std::size_t) override { return UnmapViewOfFile(base) != 0; }

  std::uint32_t AllocationGranularity() override {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwAllocationGranularity;
  }

  // Attributes come from the directory entry: under Wine no request to the server, where an open and
  // a close would be two.
  std::optional<std::int64_t> QuerySize(std::string_view path) override {
    const std::optional<std::wstring> wide = WidePath(path);
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    // A directory yields nullopt just like a missing path, so only files report a size.
    if (!wide || !GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &attributes) ||
        (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return std::nullopt;
    }
    // The halves are joined high over low: high 1 and low 16 give 4294967312.
    return static_cast<std::int64_t>(std::uint64_t{attributes.nFileSizeHigh} << 32 | attributes.nFileSizeLow);
  }
};

}  // namespace

SystemCalls& PlatformSystemCalls() {
  static Win32SystemCalls calls;
  return calls;
}

}  // namespace vellumark::platform
