#pragma once
// Reads a skin image into the colours and metrics it gives. Any image is safe to hand in: a damaged,
// truncated or foreign one is refused with the reason, and nothing is read outside it.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "skin/format/skin_format.h"

namespace vellumark::skin {

struct Skin {
  std::string name;  // UTF-8
  std::array<Rgb, kColourCount> colours{};
  std::array<std::int32_t, kMetricCount> metrics{};

  Rgb colour(Colour which) const { return colours[static_cast<std::size_t>(which)]; }
  std::int32_t metric(Metric which) const { return metrics[static_cast<std::size_t>(which)]; }
};

enum class SkinError {
  kNone,
  kTruncated,           // shorter than its header or than the length it states
  kForeign,             // not a skin image at all
  kUnsupportedVersion,  // a major version this engine does not know
  kLengthMismatch,      // longer than the length it states
  kChecksumMismatch,
  kBadEntry,  // an entry that overruns the image, has the wrong size or a bad value
  kDuplicateEntry,
  kMissingEntry,
  kOutOfRange,  // a metric outside its range
};

struct ParsedSkin {
  SkinError error = SkinError::kNone;
  Skin skin;  // meaningful only when error is kNone
};

ParsedSkin ParseSkin(std::span<const std::uint8_t> image);

}  // namespace vellumark::skin
