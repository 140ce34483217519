// Random sequences of seeks, reads, views and end tests on a file whose content is known; every
// result is checked against a simple model of the position.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fingerprint/file_access.h"
#include "platform/system_calls.h"

namespace fp = vellumark::fingerprint;
namespace platform = vellumark::platform;

namespace {

// Reads the fuzz bytes as big-endian numbers of a chosen width and never fails: once the data runs
// out it keeps returning zeros.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return offset_ >= size_; }
  std::uint32_t Take(int bytes) {
    std::uint32_t value = 0;
    // Each byte is shifted in below the earlier ones, and a missing byte counts as 0, so Take(3)
    // with only the bytes 0x01 0x02 left gives 0x010200.
    for (int i = 0; i < bytes; ++i) value = value << 8 | (offset_ < size_ ? data_[offset_++] : 0);
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

const std::string& FilePath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("vm_file_access_fuzz_" + std::to_string(::getpid())))
          .string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  // A file size from 0 to 300000 bytes.
  const std::int64_t file_size = input.Take(3) % 300001;
  std::string content(static_cast<std::size_t>(file_size), '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
  {
    // The stream lives only inside this block, so its bytes are written and the file closed before
    // the layer opens it.
    std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }

  // The layer is static and outlives each input, so the count checks at the end also catch a
  // handle or view left behind by any earlier input.
  static fp::FileAccessLayer files(platform::PlatformSystemCalls());
  const std::uint32_t id = files.Open(FilePath(), fp::kOpenRead);
  Check(id != 0);
  std::int64_t position = 0;
  std::vector<fp::FileAccessLayer::View> views;
  for (int step = 0; step < 64 && !input.Empty(); ++step) {
    switch (input.Take(1) % 5) {
      case 0: {
        // A signed offset between -399999 and 399999, which can reach past either end of the file
        // so the clamping in the model is exercised.
        const std::int64_t offset = static_cast<std::int32_t>(input.Take(4)) % 400000;
        const int origin = static_cast<int>(input.Take(1) % 5);
        const bool ok = files.Seek(id, offset, origin);
        // The model accepts only origins 1 to 3; 0 and 4 must be refused and leave the position
        // unchanged.
        Check(ok == (origin >= 1 && origin <= 3));
        if (ok) {
          // Origin 1 counts from the start, 2 from the end, 3 from the current position; for
          // example, seeking -50 from the end of a 30-byte file lands at 0.
          const std::int64_t base = origin == 1 ? 0 : origin == 2 ? file_size : position;
          position = std::clamp<std::int64_t>(base + offset, 0, file_size);
        }
        break;
      }
      case 1: {
        const std::uint32_t count = input.Take(3) % 200000;
        const auto result = files.Read(id, count);
        const std::int64_t expected = std::min<std::int64_t>(count, file_size - position);
        // A read of 0 bytes, or one at the end of the file, must report not ok and return no
        // bytes.
        Check(result.ok == (expected > 0));
        Check(result.bytes ==
              content.substr(static_cast<std::size_t>(position), static_cast<std::size_t>(expected)));
        position += expected;
        break;
      }
      case 2: {
        const std::uint32_t count = input.Take(3) % 300000;
        const bool touch = input.Take(1) & 1;
        const auto view = files.MapView(id, count, touch);
        std::int64_t start = position;
        std::int64_t expected = std::min<std::int64_t>(count, file_size - position);
        // Asking for 0 bytes maps the whole file from its start and leaves the position at its
        // end; for an empty file there is no view, but the position still goes back to 0.
        if (count == 0) {
          start = 0;
          expected = file_size;
        }
        Check(static_cast<bool>(view) == (expected > 0));
        if (view) {
          Check(view.length == expected);
          Check(std::equal(view.data, view.data + view.length,
                           reinterpret_cast<const std::byte*>(content.data()) + start));
          views.push_back(view);
          position = start + expected;
        } else if (count == 0) {
          position = 0;
        }
        break;
      }
      case 3:
        if (!views.empty()) {
          const std::size_t which = input.Take(1) % views.size();
          // Every view still listed must be releasable by its data pointer, and it is dropped from
          // the list so it is never released twice.
          Check(files.ReleaseView(views[which].data));
          views.erase(views.begin() + static_cast<std::ptrdiff_t>(which));
        }
        break;
      default:
        Check(files.AtEnd(id) == (position >= file_size));
        break;
    }
  }
  files.Close(id);
  // Views may still be listed here, so these checks require Close to release the views of its
  // handle as well.
  Check(files.LiveViewCount() == 0);
  Check(files.OpenHandleCount() == 0);
  std::remove(FilePath().c_str());
  return 0;
}
