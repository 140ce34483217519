#include "platform/win32/text_files.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace vellumark::platform {
namespace {

// WriteFile takes a 32-bit count; large texts go in slices well below it.
constexpr std::size_t kSliceBytes = std::size_t{1} << 30;

class Win32TextFile final : public TextFile {
 public:
  explicit Win32TextFile(HANDLE handle) : handle_(handle) {}

  bool SeekToStart() override {
    return handle_ && SetFilePointerEx(handle_.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) != FALSE;
  }

  bool Write(std::string_view bytes) override {
    if (!handle_) return false;
    while (!bytes.empty()) {
      const DWORD slice = static_cast<DWORD>(std::min(bytes.size(), kSliceBytes));
      DWORD written = 0;
      if (!WriteFile(handle_.get(), bytes.data(), slice, &written, nullptr) || written == 0) return false;
      bytes.remove_prefix(written);
    }
    return true;
  }

  bool Close() override {
    if (!handle_) return false;
    // WriteFile has reported every refusal already: what it took is the system's to keep.
    handle_.reset();
    return true;
  }

 private:
  UniqueHandle handle_;
};

}  // namespace

std::unique_ptr<TextFile> Win32TextFiles::OpenForWriting(std::string_view path) {
  const auto wide = WidePath(path);
  if (!wide) return nullptr;
  HANDLE handle = CreateFileW(wide->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32TextFile>(handle);
}

}  // namespace vellumark::platform
