/*
 * Checks the built-in skin images by parsing each one. Their names must match the selector's
 * entries, and the slices must sit back to back. Every text and mark colour must meet its WCAG
 * contrast minimum on each background it is drawn on. The large parts of any two skins must differ
 * by a clear colour distance. Parsed records a failure on any parse error but still returns the
 * skin it got.
 */
#include "skin/skins/skin_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "skin/format/skin_parser.h"

namespace vellumark::skin {
namespace {

// WCAG 2 relative luminance and contrast ratio.
double Linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  // This is the sRGB transfer curve: linear up to 0.04045 and a 2.4 power above it, so channel 0
  // gives 0 and 255 gives 1.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(Rgb colour) {
  return 0.2126 * Linear(colour.red) + 0.7152 * Linear(colour.green) + 0.0722 * Linear(colour.blue);
}

double Contrast(Rgb a, Rgb b) {
  const double lighter = std::max(Luminance(a), Luminance(b));
  const double darker = std::min(Luminance(a), Luminance(b));
  // The added 0.05 keeps the ratio finite for black. Black on white gives 1.05 / 0.05 = 21.
  return (lighter + 0.05) / (darker + 0.05);
}

Skin Parsed(int number) {
  const ParsedSkin parsed = ParseSkin(SkinImage(number));
  EXPECT_EQ(parsed.error, SkinError::kNone) << "skin " << number;
  return parsed.skin;
}

TEST(ContrastTest, MeasuresAsWcagDoes) {
  EXPECT_NEAR(Contrast(Rgb{0, 0, 0}, Rgb{255, 255, 255}), 21.0, 1e-9);
  EXPECT_NEAR(Contrast(Rgb{119, 119, 119}, Rgb{255, 255, 255}), 4.48, 0.01);  // #777 on white just fails
  EXPECT_NEAR(Contrast(Rgb{10, 20, 30}, Rgb{10, 20, 30}), 1.0, 1e-9);
}

TEST(SkinImagesTest, ThreeSoundImagesBackToBackNamedAsTheSelectorsEntries) {
  const char* const names[] = {"\xe4\xb8\xad\xe5\x9b\xbd\xe7\xba\xa2", "win7\xe8\x93\x9d",
                               "\xe6\x97\xb6\xe5\xb0\x9a\xe9\xbb\x91"};  // 中国红, win7蓝, 时尚黑 in UTF-8
  for (int number = 1; number <= kSkinCount; ++number) {
    EXPECT_EQ(Parsed(number).name, names[number - 1]);
  }
  EXPECT_EQ(SkinImage(1).data() + SkinImage(1).size(), SkinImage(2).data());
  EXPECT_EQ(SkinImage(2).data() + SkinImage(2).size(), SkinImage(3).data());
  // 0 and any number past kSkinCount give an empty span rather than a slice.
  for (int outside : {-1, 0, 4}) EXPECT_TRUE(SkinImage(outside).empty()) << outside;
}

TEST(SkinImagesTest, EveryTextIsLegibleOnEveryBackgroundItIsDrawnOn) {
  for (int number = 1; number <= kSkinCount; ++number) {
    const Skin skin = Parsed(number);
    for (const DrawnOn& text : kTextColours) {
      for (const Colour background : text.backgrounds) {
        EXPECT_GE(Contrast(skin.colour(text.foreground), skin.colour(background)), 4.5)
            << skin.name << ": text colour " << static_cast<int>(text.foreground) << " on "
            << static_cast<int>(background);
      }
    }
    // Arrows, check marks and the scroll thumb are not text; they need 3:1.
    for (const DrawnOn& mark : kMarkColours) {
      for (const Colour background : mark.backgrounds) {
        EXPECT_GE(Contrast(skin.colour(mark.foreground), skin.colour(background)), 3.0)
            << skin.name << ": mark colour " << static_cast<int>(mark.foreground) << " on "
            << static_cast<int>(background);
      }
    }
  }
}

TEST(SkinImagesTest, TheSkinsAreClearlyDistinct) {
  // The parts that fill most of the window differ between any two skins at a glance: no skin is a
  // near copy of another.
  const auto distance = [](Rgb a, Rgb b) {
    // Plain RGB distance. The channels subtract as ints, so a difference can be negative before it
    // is squared.
    return std::hypot(a.red - b.red, a.green - b.green, static_cast<double>(a.blue - b.blue));
  };
  for (int a = 1; a <= kSkinCount; ++a) {
    for (int b = a + 1; b <= kSkinCount; ++b) {
      for (const Colour part : {Colour::kWindow, Colour::kButton, Colour::kCaption, Colour::kStatus}) {
        // 40 is the smallest distance allowed for each of window, button, caption and status,
        // across every pair of skins.
        EXPECT_GE(distance(Parsed(a).colour(part), Parsed(b).colour(part)), 40.0)
            << "skins " << a << " and " << b << ", part " << static_cast<int>(part);
      }
    }
  }
}

}  // namespace
}  // namespace vellumark::skin
