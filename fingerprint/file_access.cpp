/*
 * Keeps each open file as a heap HandleRecord whose pointer the HandleRegistry stores under the
 * handle id. Every operation looks the id up and locks its slot, then calls Refresh. Refresh
 * re-reads the size, clamps the position, discards the window and mapping when the size has
 * changed, and maps the whole file again. Read copies bytes out of a per-handle window view placed
 * around the position. MapView gives the caller a new view, which the ViewTable keeps until
 * ReleaseView or Close. Every view offset is rounded down to the allocation granularity.
 */
#include "fingerprint/file_access.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace vellumark::fingerprint {

struct FileAccessLayer::HandleRecord {
  platform::UniqueFile file;
  platform::UniqueMapping mapping;  // over the whole file; none while the file is empty
  bool writable = false;  // decides the mapping's protection and the views' access
  std::int64_t size = 0;
  // The byte offset Read and MapView start from; Refresh and Seek keep it within 0 and the size.
  std::int64_t position = 0;
  std::int64_t window_start = 0;
  // Points into window_view just past the granularity padding; null means there is no window.
  const std::byte* window_address = nullptr;
  std::uint32_t window_length = 0;
  platform::UniqueView window_view;  // the view the read window lies in
  // The window's length beyond the requested count, with about half of it placed before the
  // position.
  std::uint32_t buffer_size = kReadWindowBytes;

  void DropWindow() {
    window_view = platform::UniqueView();
    window_address = nullptr;
    window_start = 0;
    window_length = 0;
  }
  // The window view is released first, then the mapping it lies in. Refresh calls this when the
  // size changes, and Close calls it before the file goes.
  void DropWindowAndMapping() {
    DropWindow();
    mapping.Reset();
  }
};

namespace {

// Unknown open or share modes give false, so Open returns 0 without touching the system.
bool ToRequest(int open_mode, int share_mode, std::uint32_t flags, platform::OpenRequest* request) {
  switch (open_mode) {
    case kOpenRead:
      *request = {platform::FileAccess::kRead, platform::FileCreation::kExistingOnly};
      break;
    case kOpenReadWrite:
      *request = {platform::FileAccess::kReadWrite, platform::FileCreation::kExistingOnly};
      break;
    case kOpenCreateNew:
      *request = {platform::FileAccess::kReadWrite, platform::FileCreation::kAlwaysNew};
      break;
    case kOpenOrCreate:
      *request = {platform::FileAccess::kReadWrite, platform::FileCreation::kOpenOrCreate};
      break;
    default:
      return false;
  }
  switch (share_mode) {
    case kShareReadWrite:
      request->sharing = platform::FileSharing::kReadWrite;
      break;
    case kShareWrite:
      request->sharing = platform::FileSharing::kWrite;
      break;
    case kShareRead:
      request->sharing = platform::FileSharing::kRead;
      break;
    case kShareNone:
      request->sharing = platform::FileSharing::kNone;
      break;
    default:
      return false;
  }
  // The sequential-scan hint is added unless the caller asked for random access.
  request->flags = (flags & platform::kRandomAccessFlag) ? flags : flags | platform::kSequentialScanFlag;
  return true;
}

// In a 32-bit process a view of nearly 4 GB would wrap around the size type and map far less than
// the caller then reads.
bool FitsAddressSpace(std::int64_t length) {
  // For example, with a 32-bit size_t the largest value is 4294967295, so a length of 4294967296
  // is refused.
  return static_cast<std::uint64_t>(length) <= std::numeric_limits<std::size_t>::max();
}

}  // namespace

FileAccessLayer::FileAccessLayer(platform::SystemCalls& calls)
    : calls_(calls), granularity_(std::max<std::uint32_t>(calls.AllocationGranularity(), 1)) {}

FileAccessLayer::~FileAccessLayer() {
  // Whatever callers left open goes with the layer.
  for (std::uint32_t page = 0; page < registry_.PageCount(); ++page) {
    for (std::uint32_t slot = 0; slot < HandleRegistry::kSlotsPerPage; ++slot) {
      // An id holds the page number in its top 16 bits and the slot's byte offset within the page
      // in its low bits. Close returns at once for any slot whose lookup fails.
      Close(page << 16 | (HandleRegistry::kPageHeaderBytes + slot * HandleRegistry::kSlotBytes));
    }
  }
}

std::uint32_t FileAccessLayer::Open(std::string_view path, int open_mode, int share_mode,
                                    std::uint32_t flags) {
  platform::OpenRequest request;
  if (!ToRequest(open_mode, share_mode, flags, &request)) return 0;
  platform::UniqueFile file(&calls_, calls_.OpenFile(path, request));
  if (!file) return 0;
  auto record = std::make_unique<HandleRecord>();
  record->file = std::move(file);
  record->writable = request.access == platform::FileAccess::kReadWrite;
  // The registry holds the raw pointer from here on. Ownership is released only for a nonzero id;
  // otherwise the unique_ptr frees the record and its file.
  const std::uint32_t id = registry_.Add(record.get(), 0);
  if (id != 0) record.release();
  return id;
}

bool FileAccessLayer::Refresh(HandleRecord& record) {
  const auto size = calls_.FileSize(record.file.Get());
  if (!size) return false;
  // A file that shrank pulls the position back to its new end.
  if (record.position > *size) record.position = *size;
  // The mapping and window were made for the old size, so both are dropped and remade.
  if (*size != record.size) {
    record.size = *size;
    record.DropWindowAndMapping();
  }
  // An empty file gets no mapping and still counts as refreshed.
  if (record.size == 0) return true;
  if (!record.mapping)
    record.mapping =
        platform::UniqueMapping(&calls_, calls_.CreateMapping(record.file.Get(), record.writable));
  return static_cast<bool>(record.mapping);
}

void FileAccessLayer::Close(std::uint32_t id) {
  auto slot = registry_.LookUpAndLock(id);
  if (!slot) return;
  // The unique_ptr takes back ownership that Open gave to the registry.
  std::unique_ptr<HandleRecord> record(static_cast<HandleRecord*>(slot.Value1()));
  record->DropWindowAndMapping();
  // Views that MapView handed out for this id are released too.
  views_.ReleaseAllOf(id);
  record.reset();
  registry_.Remove(id);
}

bool FileAccessLayer::Seek(std::uint32_t id, std::int64_t offset, int origin) {
  auto slot = registry_.LookUpAndLock(id);
  if (!slot) return false;
  auto& record = *static_cast<HandleRecord*>(slot.Value1());
  if (!Refresh(record)) return false;
  std::int64_t position;
  switch (origin) {
    case kFromStart:
      position = offset;
      break;
    case kFromEnd:
      // For example, size 100 with offset -10 gives position 90.
      position = record.size + offset;
      break;
    case kFromCurrent:
      position = record.position + offset;
      break;
    default:
      return false;
  }
  // Out-of-range targets are clamped rather than refused: offset 150 in a 100-byte file lands at
  // 100.
  record.position = std::clamp<std::int64_t>(position, 0, record.size);
  return true;
}

const std::byte* FileAccessLayer::WindowAddress(HandleRecord& record, std::int64_t position,
                                                std::uint32_t count) {
  // True when the current window holds every byte from position to position + count.
  const auto covers = [&] {
    return record.window_address != nullptr && position >= record.window_start &&
           position + count <= record.window_start + record.window_length;
  };
  if (covers()) return record.window_address + (position - record.window_start);
  record.DropWindow();
  // About half the window lies before the position, so reads that step back are served too.
  const std::int64_t start = std::max<std::int64_t>(0, position - record.buffer_size / 2);
  const std::int64_t length =
      std::min<std::int64_t>(std::int64_t{record.buffer_size} + count, record.size - start);
  // A view has to start on a granularity boundary. With granularity 65536 and start 59040, delta
  // is 59040 and the view is mapped from offset 0.
  const std::int64_t delta = start % granularity_;
  if (!FitsAddressSpace(length + delta)) return nullptr;
  const std::size_t mapped_length = static_cast<std::size_t>(length + delta);
  void* base = calls_.MapView(record.mapping.Get(), record.writable,
                              static_cast<std::uint64_t>(start - delta), mapped_length, /*prefault=*/false);
  if (base == nullptr) return nullptr;
  record.window_view = platform::UniqueView(&calls_, base, mapped_length);
  record.window_start = start;
  record.window_address = record.window_view.Base() + delta;
  record.window_length = static_cast<std::uint32_t>(length);
  // Checked again against the new window; if it does not cover the request, the result is null.
  return covers() ? record.window_address + (position - record.window_start) : nullptr;
}

FileAccessLayer::ReadResult FileAccessLayer::Read(std::uint32_t id, std::uint32_t count) {
  auto slot = registry_.LookUpAndLock(id);
  if (!slot) return {};
  auto& record = *static_cast<HandleRecord*>(slot.Value1());
  if (!Refresh(record) || count == 0) return {};
  // Cut to the bytes left; at the end of the file Read returns ok false, just as on failure.
  count = static_cast<std::uint32_t>(std::min<std::int64_t>(count, record.size - record.position));
  if (count == 0) return {};
  const std::byte* address = WindowAddress(record, record.position, count);
  if (address == nullptr) return {};
  ReadResult result{std::string(reinterpret_cast<const char*>(address), count), true};
  record.position += count;
  return result;
}

bool FileAccessLayer::AtEnd(std::uint32_t id) {
  auto slot = registry_.LookUpAndLock(id);
  if (!slot) return true;
  auto& record = *static_cast<HandleRecord*>(slot.Value1());
  // A failed refresh is ignored here, and the size last seen is used.
  Refresh(record);
  return record.position >= record.size;
}

FileAccessLayer::View FileAccessLayer::MapView(std::uint32_t id, std::uint32_t count, bool touch) {
  auto slot = registry_.LookUpAndLock(id);
  if (!slot) return {};
  auto& record = *static_cast<HandleRecord*>(slot.Value1());
  if (!Refresh(record)) return {};
  if (count > 0) {
    count = static_cast<std::uint32_t>(std::min<std::int64_t>(count, record.size - record.position));
  } else {
    record.position = 0;
    count = static_cast<std::uint32_t>(std::min<std::int64_t>(record.size, UINT32_MAX));
  }
  if (count == 0) return {};
  const std::int64_t delta = record.position % granularity_;
  if (!FitsAddressSpace(count + delta)) return {};
  const std::size_t mapped_length = static_cast<std::size_t>(count + delta);
  platform::UniqueView view(
      &calls_,
      calls_.MapView(record.mapping.Get(), record.writable,
                     static_cast<std::uint64_t>(record.position - delta), mapped_length, touch),
      mapped_length);
  if (!view) return {};
  const std::byte* data = view.Base() + delta;
  if (touch) {
    // Reading one byte per page makes the system bring the page in now, on this thread.
    for (std::uint32_t offset = 0; offset < count; offset += kTouchStride) {
      // The volatile read cannot be optimised away, so each page is really touched.
      static_cast<void>(*static_cast<const volatile std::byte*>(data + offset));
    }
  }
  // The ViewTable keys the view by the address the caller gets, which is what ReleaseView
  // receives.
  views_.Add(id, data, std::move(view));
  record.position += count;
  return {data, count};
}

bool FileAccessLayer::ReleaseView(const void* data) { return views_.Release(data); }

}  // namespace vellumark::fingerprint
