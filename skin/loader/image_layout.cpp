#include "skin/loader/image_layout.h"

#include <algorithm>
#include <limits>

namespace vellumark::skin {

namespace {

// True when `length` bytes from `rva` lie inside a block of `block_size` bytes.
bool InsideBlock(std::uint64_t rva, std::uint64_t length, std::uint64_t block_size) {
  return rva <= block_size && length <= block_size - rva;
}

}  // namespace

std::optional<ImageLayout> ReadImageLayout(std::span<const std::uint8_t> image) {
  using namespace pe;
  // The checks of the format, in this order: length, "MZ", room for the NT headers, "PE", the
  // executable-image bit, room for the section table.
  if (image.size() < kDosHeaderSize) return std::nullopt;
  if (ReadU16(image, kMagicOffset) != kDosMagic) return std::nullopt;
  const std::uint64_t nt = *ReadU32(image, kNtOffsetOffset);
  if (!Holds(image, 0, nt + kNtHeadersSize)) return std::nullopt;
  if (ReadU32(image, nt) != kNtSignature) return std::nullopt;
  ImageLayout layout;
  layout.characteristics = *ReadU16(image, nt + kCharacteristicsOffset);
  if ((layout.characteristics & kExecutableImage) == 0) return std::nullopt;
  const std::uint16_t section_count = *ReadU16(image, nt + kSectionCountOffset);
  const std::uint64_t headers_length = nt + kNtHeadersSize + kSectionHeaderSize * section_count;
  if (!Holds(image, 0, headers_length)) return std::nullopt;

  // The block holds SizeOfImage bytes, or more when a section reaches further, rounded up to the
  // section alignment. Computed in 64 bits: a 32-bit image cannot need 4 GiB.
  const std::uint64_t optional_header = nt + kOptionalHeaderOffset;
  const std::uint32_t alignment = *ReadU32(image, optional_header + kSectionAlignmentOffset);
  std::uint64_t block_size = *ReadU32(image, optional_header + kSizeOfImageOffset);
  for (std::uint32_t i = 0; i < section_count; ++i) {
    const std::uint64_t header = nt + kNtHeadersSize + kSectionHeaderSize * i;
    const std::uint64_t virtual_address = *ReadU32(image, header + kVirtualAddressOffset);
    const std::uint32_t virtual_size = *ReadU32(image, header + kVirtualSizeOffset);
    const std::uint32_t raw_size = *ReadU32(image, header + kRawSizeOffset);
    if (alignment == 0) return std::nullopt;
    const std::uint64_t end = virtual_address + std::max(virtual_size, raw_size);
    block_size = std::max(block_size, (end + alignment - 1) / alignment * alignment);
    if (raw_size > 0 && virtual_address != 0) {
      const std::uint32_t raw_offset = *ReadU32(image, header + kRawPointerOffset);
      if (!Holds(image, raw_offset, raw_size)) return std::nullopt;
      layout.sections.push_back({static_cast<std::uint32_t>(virtual_address), raw_offset, raw_size});
    }
  }
  if (block_size == 0 || block_size > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  // The headers are copied to the start of the block, so they must fit in it.
  if (headers_length > block_size) return std::nullopt;
  layout.headers_length = static_cast<std::uint32_t>(headers_length);
  layout.block_size = static_cast<std::uint32_t>(block_size);
  layout.image_base = *ReadU32(image, optional_header + kImageBaseOffset);
  layout.entry_point = *ReadU32(image, optional_header + kEntryPointOffset);

  // The directories the loader walks must at least start inside the block; what they point to is
  // checked as it is walked.
  layout.relocations = *ReadDirectory(image, nt, Directory::kBaseRelocation);
  layout.imports = *ReadDirectory(image, nt, Directory::kImport);
  layout.tls = *ReadDirectory(image, nt, Directory::kTls);
  if (layout.relocations.size > 0 &&
      !InsideBlock(layout.relocations.rva, layout.relocations.size, block_size)) {
    return std::nullopt;
  }
  if (layout.imports.rva != 0 && !InsideBlock(layout.imports.rva, kImportDescriptorSize, block_size)) {
    return std::nullopt;
  }
  if (layout.tls.rva != 0 && !InsideBlock(layout.tls.rva, kTlsDirectorySize, block_size)) {
    return std::nullopt;
  }
  // An entry point that will be called must lie inside the image.
  if (layout.IsDll() && layout.entry_point != 0 && layout.entry_point >= block_size) return std::nullopt;
  return layout;
}

}  // namespace vellumark::skin
