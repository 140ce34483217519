#pragma once
// CRC-32 (the polynomial of zip and PNG) that also runs at compile time, so skin images built from
// constant data carry their checksum without a build step of their own.

#include <cstdint>
#include <span>

namespace vellumark::skin {

// Continues `previous` (the checksum of the bytes before these; 0 to start) over `bytes`.
constexpr std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t previous = 0) {
  std::uint32_t crc = ~previous;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace vellumark::skin
