#pragma once
// The headers of an image once it is mapped, read back from the block as freeing it and finding its
// exports need them. The image can write to its own headers, so they are checked again each time.

#include <cstdint>
#include <optional>
#include <span>

#include "skin/loader/pe_format.h"

namespace vellumark::skin {

struct MappedHeaders {
  std::uint16_t characteristics = 0;
  std::uint32_t entry_point = 0;  // an RVA
  pe::DirectoryEntry exports;
  pe::DirectoryEntry tls;

  bool IsDll() const { return (characteristics & pe::kDllImage) != 0; }
};

// Nothing unless the block starts with "MZ" and holds "PE" and the whole NT headers at e_lfanew.
std::optional<MappedHeaders> ReadMappedHeaders(std::span<const std::uint8_t> block);

}  // namespace vellumark::skin
