// Parses any bytes as a skin image. The first byte chooses how: bit 0 gives the image a valid
// signature, length and checksum first, so the search reaches the entries instead of stopping at the
// checksum; bit 1 takes a sound image and overwrites its bytes at the offsets the rest of the input
// names (pairs of offset and value), so most inputs stay close to acceptance. An image that is
// accepted must come out of the encoder the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "skin/format/skin_encoder.h"
#include "skin/format/skin_parser.h"

namespace {

using namespace vellumark::skin;

void Seal(std::vector<std::uint8_t>& image) {
  if (image.size() < kHeaderSize) return;
  for (std::size_t i = 0; i < kSignature.size(); ++i) image[i] = kSignature[i];
  image[8] = kMajorVersion;
  image[9] = 0;
  const auto size = static_cast<std::uint32_t>(image.size());
  for (int i = 0; i < 4; ++i) image[12 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  const std::uint32_t checksum = ImageChecksum(image);
  for (int i = 0; i < 4; ++i) image[kChecksumOffset + i] = static_cast<std::uint8_t>(checksum >> (8 * i));
}

constexpr SkinDesign kSound = [] {
  SkinDesign design{u8"seed", {}, {}};
  for (std::size_t n = 0; n < kColourCount; ++n) design.colours[n] = Rgb{static_cast<std::uint8_t>(n), 1, 2};
  for (std::size_t n = 0; n < kMetricCount; ++n) design.metrics[n] = kMetricRanges[n].low;
  return design;
}();

std::vector<std::uint8_t> Patched(const std::uint8_t* patches, std::size_t size) {
  std::vector<std::uint8_t> image = Encode(kSound);
  for (std::size_t i = 0; i + 1 < size; i += 2) image[patches[i] * 7u % image.size()] = patches[i + 1];
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::uint8_t> image =
      (data[0] & 2) ? Patched(data + 1, size - 1) : std::vector<std::uint8_t>(data + 1, data + size);
  if (data[0] & 1) Seal(image);
  const ParsedSkin parsed = ParseSkin(image);
  if (parsed.error != SkinError::kNone) return 0;
  // Skipped entries of newer versions and their order are not kept, but every value is.
  std::u8string name(parsed.skin.name.begin(), parsed.skin.name.end());
  const SkinDesign design{name, parsed.skin.colours, parsed.skin.metrics};
  const ParsedSkin again = ParseSkin(Encode(design));
  if (again.error != SkinError::kNone || again.skin.name != parsed.skin.name ||
      again.skin.colours != parsed.skin.colours || again.skin.metrics != parsed.skin.metrics) {
    std::abort();
  }
  return 0;
}
