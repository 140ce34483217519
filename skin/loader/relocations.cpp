#include "skin/loader/relocations.h"

namespace vellumark::skin {

bool ApplyRelocations(std::span<std::uint8_t> block, pe::DirectoryEntry directory, std::uint32_t delta) {
  const std::uint64_t end = static_cast<std::uint64_t>(directory.rva) + directory.size;
  std::uint64_t at = directory.rva;
  while (end - at >= pe::kRelocationBlockHeaderSize) {
    const auto page = pe::ReadU32(block, at);
    const auto size = pe::ReadU32(block, at + 4);
    if (!page || !size) return false;
    if (*page == 0 || *size > end - at) break;
    // A block that does not cover its own header would never move the walk on.
    if (*size < pe::kRelocationBlockHeaderSize) return false;
    const std::uint32_t entries = (*size - pe::kRelocationBlockHeaderSize) / 2;
    for (std::uint32_t i = 0; i < entries; ++i) {
      const auto entry = pe::ReadU16(block, at + pe::kRelocationBlockHeaderSize + 2 * i);
      if (!entry) return false;
      if (*entry >> 12 != pe::kRelocationHighLow) continue;
      const std::uint64_t target = static_cast<std::uint64_t>(*page) + (*entry & 0x0FFF);
      const auto value = pe::ReadU32(block, target);
      if (!value) return false;
      pe::WriteU32(block, target, *value + delta);
    }
    at += *size;
  }
  return true;
}

}  // namespace vellumark::skin
