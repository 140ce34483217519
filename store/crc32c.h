#pragma once
// CRC-32C (Castagnoli), the checksum of plain table files.

#include <cstddef>
#include <cstdint>

namespace vellumark::store {

// Continues a checksum: start with crc = 0 and feed the pieces in order.
std::uint32_t Crc32c(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace vellumark::store
