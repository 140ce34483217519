/*
 * Tests ParseSkin against images that Encode builds from one design in which every value differs.
 * Helpers write little-endian words in place, find an entry by walking the entry headers, and
 * Reseal a changed image with a new length and checksum, so that the change itself, not the
 * checksum, is what gets refused. SkinRefusalTest pairs each change with the one error it should
 * cause and checks that the refused result's name is empty. Other tests cover a round trip, every
 * shorter prefix, every single flipped bit and skipped entries of a newer minor version.
 */
#include "skin/format/skin_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "skin/format/skin_encoder.h"

namespace vellumark::skin {
namespace {

using Image = std::vector<std::uint8_t>;

// Every colour and metric differs, so a value read into the wrong place shows.
constexpr SkinDesign kDistinct = [] {
  // The name is two CJK characters, so the round trip covers multi-byte UTF-8.
  SkinDesign design{u8"测试", {}, {}};
  for (std::size_t n = 0; n < kColourCount; ++n) {
    // Colour n is (n+1, 100+n, 200-n): colour 0 is (1, 100, 200) and the last, colour 36, is (37,
    // 136, 164), so no two colours are equal.
    design.colours[n] = Rgb{static_cast<std::uint8_t>(n + 1), static_cast<std::uint8_t>(100 + n),
                            static_cast<std::uint8_t>(200 - n)};
  }
  // The metrics come out as 12, 3 and 2, each inside its range and each different.
  for (std::size_t n = 0; n < kMetricCount; ++n)
    design.metrics[n] = kMetricRanges[n].high - static_cast<int>(n);
  return design;
}();

std::uint16_t WordAt(const Image& image, std::size_t at) {
  return static_cast<std::uint16_t>(image[at] | image[at + 1] << 8);
}
// Keeps the low 16 bits of value, which lets PutDword write both halves through it.
void PutWord(Image& image, std::size_t at, std::uint32_t value) {
  image[at] = static_cast<std::uint8_t>(value);
  image[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
void PutDword(Image& image, std::size_t at, std::uint32_t value) {
  PutWord(image, at, value);
  PutWord(image, at + 2, value >> 16);
}

// After a change to the body, gives the image its right length and checksum again, so that only
// the change itself can be refused.
void Reseal(Image& image) {
  // The length goes first because the checksum covers the length field.
  PutDword(image, 12, static_cast<std::uint32_t>(image.size()));
  PutDword(image, kChecksumOffset, ImageChecksum(image));
}

// The offset of the entry with `tag` in an image the encoder wrote.
std::size_t EntryOffset(const Image& image, std::uint16_t tag) {
  std::size_t at = kHeaderSize;
  // Stops at the first header that would not fit. A tag that is not found records a failure and
  // yields 0, the start of the header.
  while (at + kEntryHeaderSize <= image.size()) {
    if (WordAt(image, at) == tag) return at;
    at += kEntryHeaderSize + WordAt(image, at + 2);
  }
  ADD_FAILURE() << "no entry " << tag;
  return 0;
}

constexpr std::uint16_t ColourTag(Colour colour) {
  return static_cast<std::uint16_t>(kFirstColourTag + static_cast<std::size_t>(colour));
}
constexpr std::uint16_t MetricTag(Metric metric) {
  return static_cast<std::uint16_t>(kFirstMetricTag + static_cast<std::size_t>(metric));
}

TEST(SkinParserTest, ReadsBackEveryValueOfAnEncodedDesign) {
  const ParsedSkin parsed = ParseSkin(Encode(kDistinct));
  ASSERT_EQ(parsed.error, SkinError::kNone);
  EXPECT_EQ(parsed.skin.name, "\xe6\xb5\x8b\xe8\xaf\x95");  // 测试 in UTF-8
  for (std::size_t n = 0; n < kColourCount; ++n) EXPECT_EQ(parsed.skin.colours[n], kDistinct.colours[n]) << n;
  for (std::size_t n = 0; n < kMetricCount; ++n) EXPECT_EQ(parsed.skin.metrics[n], kDistinct.metrics[n]) << n;
}

TEST(SkinParserTest, CompileTimeAndRunTimeEncodingsAgree) {
  // The constexpr fixed-size encoding must match the run-time vector byte for byte.
  constexpr auto fixed = Encode<EncodedSize(kDistinct)>(kDistinct);
  EXPECT_EQ(Image(fixed.begin(), fixed.end()), Encode(kDistinct));
}

TEST(SkinParserTest, EveryShorterPrefixIsTruncated) {
  const Image whole = Encode(kDistinct);
  // Sizes 0 to 7 fail the first size check, sizes 8 to 23 lack a full header, and longer prefixes
  // are shorter than the stated length, so all of them are kTruncated.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const ParsedSkin parsed = ParseSkin(std::span(whole).first(size));
    EXPECT_EQ(parsed.error, SkinError::kTruncated) << size;
  }
}

TEST(SkinParserTest, AnyFlippedBitIsRefused) {
  const Image whole = Encode(kDistinct);
  // A flip outside the checksum field changes the CRC-32 of the covered bytes, and a flip inside
  // it no longer matches them, so no single flip may pass.
  for (std::size_t at = 0; at < whole.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      Image damaged = whole;
      damaged[at] ^= static_cast<std::uint8_t>(1 << bit);
      EXPECT_NE(ParseSkin(damaged).error, SkinError::kNone) << "byte " << at << " bit " << bit;
    }
  }
}

struct Refusal {
  const char* name;
  std::function<void(Image&)> change;
  SkinError expected;
};

// Lets gtest print a parameter by its case name.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class SkinRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(SkinRefusalTest, IsRefusedForItsReason) {
  Image image = Encode(kDistinct);
  GetParam().change(image);
  const ParsedSkin parsed = ParseSkin(image);
  EXPECT_EQ(parsed.error, GetParam().expected);
  EXPECT_TRUE(parsed.skin.name.empty()) << "a refused image gives no values";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinRefusalTest,
    ::testing::Values(
        Refusal{"empty", [](Image& i) { i.clear(); }, SkinError::kTruncated},
        Refusal{"dll_image",
                [](Image& i) { i = Image{'M', 'Z', 0x90, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF}; },
                SkinError::kForeign},
        Refusal{"copied_as_text",
                [](Image& i) {
                  i.erase(i.begin() + 6);  // "\r\n" became "\n"
                },
                SkinError::kForeign},
        Refusal{"trailing_bytes", [](Image& i) { i.push_back(0); }, SkinError::kLengthMismatch},
        Refusal{"trailing_bytes_counted", [](Image& i) { i.push_back(0), Reseal(i); }, SkinError::kBadEntry},
        Refusal{"length_below_header",
                [](Image& i) {
                  // Keeps 24 bytes so the whole header can be read while the stated length is 23.
                  // There is no Reseal, because the length check comes before the checksum.
                  i.resize(kHeaderSize - 1 + 1);
                  PutDword(i, 12, kHeaderSize - 1);
                },
                SkinError::kTruncated},
        Refusal{"payload_changed",
                [](Image& i) { i[EntryOffset(i, ColourTag(Colour::kButton)) + 4] ^= 0xFF; },
                SkinError::kChecksumMismatch},
        Refusal{"newer_major_version", [](Image& i) { PutWord(i, 8, kMajorVersion + 1), Reseal(i); },
                SkinError::kUnsupportedVersion},
        Refusal{"reserved_used", [](Image& i) { PutWord(i, 22, 1), Reseal(i); }, SkinError::kBadEntry},
        Refusal{"more_entries_counted_than_present",
                [](Image& i) { PutWord(i, 20, WordAt(i, 20) + 1u), Reseal(i); }, SkinError::kBadEntry},
        Refusal{"fewer_entries_counted_than_present",
                [](Image& i) { PutWord(i, 20, WordAt(i, 20) - 1u), Reseal(i); }, SkinError::kBadEntry},
        Refusal{
            "entry_overruns_the_image",
            [](Image& i) { PutWord(i, EntryOffset(i, MetricTag(Metric::kAccentWidth)) + 2, 5), Reseal(i); },
            SkinError::kBadEntry},
        Refusal{"colour_of_three_bytes",
                [](Image& i) {
                  // Shrinks the size field to 3 and drops the zero fourth byte, so the following
                  // entries stay aligned and only the size is wrong.
                  const std::size_t at = EntryOffset(i, ColourTag(Colour::kField));
                  PutWord(i, at + 2, 3);
                  i.erase(i.begin() + static_cast<std::ptrdiff_t>(at + 4 + 3));
                  Reseal(i);
                },
                SkinError::kBadEntry},
        Refusal{"colour_with_alpha",
                [](Image& i) { i[EntryOffset(i, ColourTag(Colour::kField)) + 4 + 3] = 1, Reseal(i); },
                SkinError::kBadEntry},
        Refusal{"empty_name",
                [](Image& i) {
                  // Removes the name's payload and sets its size to 0, keeping every other entry
                  // where the walk expects it.
                  const std::size_t at = EntryOffset(i, kNameTag);
                  i.erase(i.begin() + static_cast<std::ptrdiff_t>(at + 4),
                          i.begin() + static_cast<std::ptrdiff_t>(at + 4 + WordAt(i, at + 2)));
                  PutWord(i, at + 2, 0);
                  Reseal(i);
                },
                SkinError::kBadEntry},
        Refusal{"colour_given_twice",
                [](Image& i) {
                  // The tooltip's entry becomes a second window entry.
                  PutWord(i, EntryOffset(i, ColourTag(Colour::kTooltip)), ColourTag(Colour::kWindow));
                  Reseal(i);
                },
                SkinError::kDuplicateEntry},
        Refusal{"colour_missing",
                [](Image& i) {
                  // The status bar's entry becomes one of a newer version, which is skipped.
                  PutWord(i, EntryOffset(i, ColourTag(Colour::kStatus)), 0x0300);
                  // 0x0300 and 0x7FFF below lie outside every known tag range, so ReadEntry skips
                  // them and their bits stay unset.
                  Reseal(i);
                },
                SkinError::kMissingEntry},
        Refusal{"metric_missing",
                [](Image& i) {
                  PutWord(i, EntryOffset(i, MetricTag(Metric::kCornerRadius)), 0x7FFF);
                  Reseal(i);
                },
                SkinError::kMissingEntry},
        Refusal{"metric_above_range",
                [](Image& i) {
                  // 13 is one above kCornerRadius's high bound of 12.
                  PutDword(i, EntryOffset(i, MetricTag(Metric::kCornerRadius)) + 4, 13);
                  Reseal(i);
                },
                SkinError::kOutOfRange},
        Refusal{"metric_negative",
                [](Image& i) {
                  // 0xFFFFFFFF is read as -1, below kAccentWidth's low bound of 1.
                  PutDword(i, EntryOffset(i, MetricTag(Metric::kAccentWidth)) + 4, 0xFFFFFFFFu);
                  Reseal(i);
                },
                SkinError::kOutOfRange}),
    [](const auto& info) { return std::string(info.param.name); });

// An extra entry with an unknown tag, placed before all the others in an image of a newer minor
// version, must not disturb parsing or any colour.
TEST(SkinParserTest, EntriesOfANewerMinorVersionAreSkipped) {
  Image image = Encode(kDistinct);
  PutWord(image, 10, kMinorVersion + 1);
  const Image extra = {0x00, 0x03, 2, 0, 0xAB, 0xCD};  // tag 0x0300, two bytes
  image.insert(image.begin() + kHeaderSize, extra.begin(), extra.end());
  // The count must grow with the inserted entry, or the walk would stop one entry early and leave
  // bytes over, which is kBadEntry.
  PutWord(image, 20, WordAt(image, 20) + 1u);
  Reseal(image);
  const ParsedSkin parsed = ParseSkin(image);
  ASSERT_EQ(parsed.error, SkinError::kNone);
  EXPECT_EQ(parsed.skin.colours, kDistinct.colours);
}

}  // namespace
}  // namespace vellumark::skin
