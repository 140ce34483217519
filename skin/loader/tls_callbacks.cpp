#include "skin/loader/tls_callbacks.h"

#include "skin/loader/pe_format.h"

namespace vellumark::skin {

std::optional<std::vector<std::uintptr_t>> ReadTlsCallbacks(std::span<const std::uint8_t> block,
                                                            std::uint32_t directory_rva) {
  std::vector<std::uintptr_t> callbacks;
  if (directory_rva == 0) return callbacks;
  const auto table = pe::ReadU32(block, static_cast<std::uint64_t>(directory_rva) + pe::kTlsCallbacksOffset);
  if (!table) return std::nullopt;
  if (*table == 0) return callbacks;
  // The directory holds addresses, relocated with the image: subtracting the base (as the image sees
  // it, in 32 bits) gives offsets into the block.
  const auto base = reinterpret_cast<std::uintptr_t>(block.data());
  const auto image_base = static_cast<std::uint32_t>(base);
  for (std::uint64_t at = static_cast<std::uint32_t>(*table - image_base);; at += 4) {
    const auto callback = pe::ReadU32(block, at);
    if (!callback) return std::nullopt;
    if (*callback == 0) return callbacks;
    const std::uint32_t rva = *callback - image_base;
    if (rva >= block.size()) return std::nullopt;
    callbacks.push_back(base + rva);
  }
}

}  // namespace vellumark::skin
