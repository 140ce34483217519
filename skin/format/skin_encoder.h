#pragma once
// Writes a skin image from a design, at compile time: the program's skins are constant data built
// from their designs by the compiler, and tests build damaged variants of the same images.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "skin/format/skin_format.h"

namespace vellumark::skin {

struct SkinDesign {
  std::u8string_view name;
  std::array<Rgb, kColourCount> colours{};
  std::array<std::int32_t, kMetricCount> metrics{};
};

struct ColourSetting {
  Colour colour;
  std::uint32_t rgb;  // 0xRRGGBB, as colours are usually written
};

struct MetricSetting {
  Metric metric;
  std::int32_t value;
};

// A design that sets every colour and metric exactly once, with metrics in range; anything else is
// not a constant expression, so a design that forgets a part fails to compile.
constexpr SkinDesign Design(std::u8string_view name, std::initializer_list<ColourSetting> colours,
                            std::initializer_list<MetricSetting> metrics) {
  SkinDesign design{name, {}, {}};
  if (name.empty() || name.size() > kMaxNameSize) throw "a skin's name has 1 to 64 bytes";
  std::array<bool, kColourCount> coloured{};
  for (const ColourSetting& setting : colours) {
    const auto n = static_cast<std::size_t>(setting.colour);
    if (n >= kColourCount || coloured[n]) throw "each colour is set once";
    coloured[n] = true;
    design.colours[n] =
        Rgb{static_cast<std::uint8_t>(setting.rgb >> 16), static_cast<std::uint8_t>(setting.rgb >> 8),
            static_cast<std::uint8_t>(setting.rgb)};
  }
  for (const bool set : coloured) {
    if (!set) throw "every colour is set";
  }
  std::array<bool, kMetricCount> measured{};
  for (const MetricSetting& setting : metrics) {
    const auto n = static_cast<std::size_t>(setting.metric);
    if (n >= kMetricCount || measured[n]) throw "each metric is set once";
    if (setting.value < kMetricRanges[n].low || setting.value > kMetricRanges[n].high)
      throw "metric out of range";
    measured[n] = true;
    design.metrics[n] = setting.value;
  }
  for (const bool set : measured) {
    if (!set) throw "every metric is set";
  }
  return design;
}

constexpr std::size_t EncodedSize(const SkinDesign& design) {
  return kHeaderSize + kEntryHeaderSize + design.name.size() +
         (kColourCount + kMetricCount) * (kEntryHeaderSize + 4);
}

namespace encoding {

constexpr void PutWord(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr void PutDword(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
  PutWord(out, at, value);
  PutWord(out, at + 2, value >> 16);
}

// Writes the image of `design` into `out`, which is exactly EncodedSize(design) long.
constexpr void EncodeInto(const SkinDesign& design, std::span<std::uint8_t> out) {
  for (std::size_t i = 0; i < kSignature.size(); ++i) out[i] = kSignature[i];
  PutWord(out, 8, kMajorVersion);
  PutWord(out, 10, kMinorVersion);
  PutDword(out, 12, static_cast<std::uint32_t>(out.size()));
  PutWord(out, 20, 1 + kColourCount + kMetricCount);
  PutWord(out, 22, 0);
  std::size_t at = kHeaderSize;
  const auto entry = [&](std::uint16_t tag, std::size_t size) {
    PutWord(out, at, tag);
    PutWord(out, at + 2, static_cast<std::uint32_t>(size));
    at += kEntryHeaderSize;
  };
  entry(kNameTag, design.name.size());
  for (const char8_t c : design.name) out[at++] = static_cast<std::uint8_t>(c);
  for (std::size_t n = 0; n < kColourCount; ++n) {
    entry(static_cast<std::uint16_t>(kFirstColourTag + n), 4);
    out[at++] = design.colours[n].red;
    out[at++] = design.colours[n].green;
    out[at++] = design.colours[n].blue;
    out[at++] = 0;
  }
  for (std::size_t n = 0; n < kMetricCount; ++n) {
    entry(static_cast<std::uint16_t>(kFirstMetricTag + n), 4);
    PutDword(out, at, static_cast<std::uint32_t>(design.metrics[n]));
    at += 4;
  }
  PutDword(out, kChecksumOffset, ImageChecksum(out));
}

}  // namespace encoding

template <std::size_t Size>
constexpr std::array<std::uint8_t, Size> Encode(const SkinDesign& design) {
  if (EncodedSize(design) != Size) throw "the image size is EncodedSize(design)";
  std::array<std::uint8_t, Size> image{};
  encoding::EncodeInto(design, image);
  return image;
}

inline std::vector<std::uint8_t> Encode(const SkinDesign& design) {
  std::vector<std::uint8_t> image(EncodedSize(design));
  encoding::EncodeInto(design, image);
  return image;
}

}  // namespace vellumark::skin
