/*
 * Encodes the three skin designs at compile time into one constant byte array, in kDesigns order,
 * and hands out each skin's slice of it. TotalSize and EncodeAll both walk kDesigns with
 * EncodedSize, so the array's size and the write offsets agree. SkinImage repeats the same sum to
 * find where a slice starts.
 */
#include "skin/skins/skin_images.h"

#include <array>
#include <cstddef>

#include "skin/skins/skin_designs.h"

namespace vellumark::skin {
namespace {

constexpr std::array kDesigns = {&kChinaRed, &kWin7Blue, &kFashionBlack};

constexpr std::size_t TotalSize() {
  std::size_t total = 0;
  for (const SkinDesign* design : kDesigns) total += EncodedSize(*design);
  return total;
}

constexpr std::array<std::uint8_t, TotalSize()> EncodeAll() {
  std::array<std::uint8_t, TotalSize()> images{};
  std::size_t at = 0;
  for (const SkinDesign* design : kDesigns) {
    const std::size_t size = EncodedSize(*design);
    encoding::EncodeInto(*design, std::span<std::uint8_t>(images).subspan(at, size));
    at += size;
  }
  return images;
}

constexpr std::array<std::uint8_t, TotalSize()> kImages = EncodeAll();

}  // namespace

std::span<const std::uint8_t> SkinImage(int number) {
  if (number < 1 || number > kSkinCount) return {};
  std::size_t at = 0;
  // For number 3, the start is the sizes of designs 1 and 2 added together.
  for (int i = 1; i < number; ++i) at += EncodedSize(*kDesigns[static_cast<std::size_t>(i - 1)]);
  return std::span<const std::uint8_t>(kImages).subspan(
      at, EncodedSize(*kDesigns[static_cast<std::size_t>(number - 1)]));
}

}  // namespace vellumark::skin
