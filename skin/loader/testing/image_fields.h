#pragma once
// Where the fields of a well-formed 32-bit image lie in its file bytes, for tests that damage one.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellumark::skin::testing {

std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t at);
void Set32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);
void Set16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value);

class ImageFields {
 public:
  explicit ImageFields(const std::vector<std::uint8_t>& image) : image_(image) {}

  std::size_t Nt() const { return Get32(image_, 0x3C); }
  std::size_t SectionCount() const { return image_[Nt() + 6] | image_[Nt() + 7] << 8; }
  std::size_t Characteristics() const { return Nt() + 22; }
  std::size_t OptionalHeader() const { return Nt() + 24; }
  std::size_t SectionHeader(std::size_t index) const { return Nt() + 248 + 40 * index; }
  std::size_t HeadersLength() const { return SectionHeader(SectionCount()); }
  // The (RVA, size) pair of a data directory entry.
  std::size_t Directory(std::size_t index) const { return OptionalHeader() + 96 + 8 * index; }
  std::uint32_t DirectoryRva(std::size_t index) const { return Get32(image_, Directory(index)); }
  std::uint32_t ImageBase() const { return Get32(image_, OptionalHeader() + 28); }
  std::uint32_t SizeOfImage() const { return Get32(image_, OptionalHeader() + 56); }
  // The file offset of the byte at `rva`, which must lie in a section's raw data.
  std::size_t FileOffset(std::uint32_t rva) const;

 private:
  const std::vector<std::uint8_t>& image_;
};

}  // namespace vellumark::skin::testing
