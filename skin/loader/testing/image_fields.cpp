#include "skin/loader/testing/image_fields.h"

#include <stdexcept>

namespace vellumark::skin::testing {

std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes.at(at)) | static_cast<std::uint32_t>(bytes.at(at + 1)) << 8 |
         static_cast<std::uint32_t>(bytes.at(at + 2)) << 16 |
         static_cast<std::uint32_t>(bytes.at(at + 3)) << 24;
}

void Set32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

void Set16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  bytes.at(at) = static_cast<std::uint8_t>(value);
  bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

std::size_t ImageFields::FileOffset(std::uint32_t rva) const {
  for (std::size_t i = 0; i < SectionCount(); ++i) {
    const std::size_t header = SectionHeader(i);
    const std::uint32_t start = Get32(image_, header + 12);
    const std::uint32_t raw_size = Get32(image_, header + 16);
    if (rva >= start && rva - start < raw_size) return Get32(image_, header + 20) + (rva - start);
  }
  throw std::out_of_range("RVA outside every section's raw data");
}

}  // namespace vellumark::skin::testing
