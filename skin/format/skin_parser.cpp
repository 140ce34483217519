/*
 * Checks a skin image and reads it into a Skin. ParseSkin checks the header in a fixed order
 * (signature, length, checksum, major version, reserved word), then walks the entries and hands
 * each one to ReadEntry, which stores its value and marks it in a bitset of seen entries. Every
 * failure goes through one refusal path that clears the partly filled skin, so a refused result
 * never carries values. The walk succeeds only when the entries end exactly at the image's end and
 * every bit of the bitset is set.
 */
#include "skin/format/skin_parser.h"

#include <bitset>

namespace vellumark::skin {
namespace {

// Little-endian 16-bit read. The caller must already have checked that at + 1 lies inside bytes.
std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Little-endian 32-bit read: for example, bytes 0D 00 00 00 give 13. Each byte is widened to 32
// bits before it is shifted, so the top byte cannot land in an int's sign bit.
std::uint32_t Dword(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Which entries have been seen: the name, then each colour, then each metric.
constexpr std::size_t kNameSeen = 0;
// The bit layout is bit 0 for the name, bits 1 to kColourCount for the colours, and the metrics
// after them.
constexpr std::size_t ColourSeen(std::size_t n) { return 1 + n; }
constexpr std::size_t MetricSeen(std::size_t n) { return 1 + kColourCount + n; }
using Seen = std::bitset<1 + kColourCount + kMetricCount>;

// Returns kBadEntry for a wrong size, kOutOfRange for a metric outside kMetricRanges and
// kDuplicateEntry when the slot is already set. Unknown tags return kNone and leave the bitset
// untouched. The value is written before the duplicate check, which does no harm because every
// refusal discards the skin.
SkinError ReadEntry(std::uint16_t tag, std::span<const std::uint8_t> payload, Skin& skin, Seen& seen) {
  std::size_t slot;
  if (tag == kNameTag) {
    if (payload.empty() || payload.size() > kMaxNameSize) return SkinError::kBadEntry;
    slot = kNameSeen;
    skin.name.assign(payload.begin(), payload.end());
  } else if (tag >= kFirstColourTag && tag < kFirstColourTag + kColourCount) {
    // The fourth byte must be zero, as the format's red, green, blue, 0 layout requires.
    if (payload.size() != 4 || payload[3] != 0) return SkinError::kBadEntry;
    slot = ColourSeen(tag - kFirstColourTag);
    skin.colours[tag - kFirstColourTag] = Rgb{payload[0], payload[1], payload[2]};
  } else if (tag >= kFirstMetricTag && tag < kFirstMetricTag + kMetricCount) {
    if (payload.size() != 4) return SkinError::kBadEntry;
    const std::size_t n = tag - kFirstMetricTag;
    // Read as signed, so bytes FF FF FF FF become -1 and fail the low bound instead of passing as
    // a large unsigned number.
    const auto value = static_cast<std::int32_t>(Dword(payload, 0));
    if (value < kMetricRanges[n].low || value > kMetricRanges[n].high) return SkinError::kOutOfRange;
    slot = MetricSeen(n);
    skin.metrics[n] = value;
  } else {
    return SkinError::kNone;  // an entry of a newer minor version
  }
  if (seen.test(slot)) return SkinError::kDuplicateEntry;
  seen.set(slot);
  return SkinError::kNone;
}

}  // namespace

ParsedSkin ParseSkin(std::span<const std::uint8_t> image) {
  ParsedSkin parsed;
  // Resetting the skin here means a caller never sees values read before the step that failed.
  auto refuse = [&parsed](SkinError error) {
    parsed.error = error;
    parsed.skin = Skin{};
    return parsed;
  };
  // Fewer than 8 bytes count as kTruncated, not kForeign, even when they are not a prefix of the
  // signature.
  if (image.size() < kSignature.size()) return refuse(SkinError::kTruncated);
  for (std::size_t i = 0; i < kSignature.size(); ++i) {
    if (image[i] != kSignature[i]) return refuse(SkinError::kForeign);
  }
  if (image.size() < kHeaderSize) return refuse(SkinError::kTruncated);
  const std::uint32_t length = Dword(image, 12);
  // A stated length under 24 cannot hold the header, so it counts as truncation, as does an image
  // shorter than the length it states.
  if (length < kHeaderSize || image.size() < length) return refuse(SkinError::kTruncated);
  if (image.size() > length) return refuse(SkinError::kLengthMismatch);
  // The CRC covers bytes 0 to 15 and everything from byte 20 on, so a change to the length or the
  // versions is caught here too.
  if (Dword(image, kChecksumOffset) != ImageChecksum(image)) return refuse(SkinError::kChecksumMismatch);
  // Only after the checksum: a damaged version field is damage, not a newer format.
  if (Word(image, 8) != kMajorVersion) return refuse(SkinError::kUnsupportedVersion);
  // The reserved word must be 0.
  if (Word(image, 22) != 0) return refuse(SkinError::kBadEntry);

  const std::uint16_t entries = Word(image, 20);
  Seen seen;
  std::size_t at = kHeaderSize;
  for (std::uint16_t i = 0; i < entries; ++i) {
    // Subtracting at from the size cannot overflow, and at never passes image.size(), because the
    // room is checked before each advance.
    if (image.size() - at < kEntryHeaderSize) return refuse(SkinError::kBadEntry);
    const std::uint16_t tag = Word(image, at);
    const std::uint16_t size = Word(image, at + 2);
    at += kEntryHeaderSize;
    if (image.size() - at < size) return refuse(SkinError::kBadEntry);
    if (const SkinError error = ReadEntry(tag, image.subspan(at, size), parsed.skin, seen);
        error != SkinError::kNone) {
      return refuse(error);
    }
    at += size;
  }
  // A stated entry count lower than the entries present leaves bytes over, and they are refused
  // here.
  if (at != image.size()) return refuse(SkinError::kBadEntry);  // bytes that no entry claims
  // Skipped unknown tags set no bit, so they cannot stand in for a required entry.
  if (!seen.all()) return refuse(SkinError::kMissingEntry);
  return parsed;
}

}  // namespace vellumark::skin
