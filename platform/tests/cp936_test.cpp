// The code page 936 rule, run natively on glibc's tables and under Wine on the system's, so both
// builds refuse and accept the same texts.

#include "platform/cp936.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vellumark::platform {
namespace {

struct ConversionCase {
  const char* name;
  std::string narrow;    // code page 936 bytes
  std::u16string wide;   // the same text in UTF-16
  bool narrow_converts;  // Utf16From936(narrow) gives `wide`
  bool wide_converts;    // Cp936FromUtf16(wide) gives `narrow`
};

const ConversionCase kCases[] = {
    {"Ascii", "C:\\tags\\a.txt", u"C:\\tags\\a.txt", true, true},
    {"Chinese", "\xB9\xA4\xD7\xF7\xB1\xA8\xB8\xE6", u"\u5DE5\u4F5C\u62A5\u544A", true, true},  // 工作报告
    // 乗 and 丈 end in the bytes of "\" and "A": whole characters, never a backslash or a letter.
    {"TrailByteIsBackslash",
     "a\x81\x5C"
     "b",
     u"a\u4E57b", true, true},
    {"Empty", "", u"", true, true},
    {"LoneLeadByteAtEnd", "a\x81", u"", false, false},
    {"LeadByteBeforeAnInvalidTrail", "\x81\x7F", u"", false, false},
    // Thai and an uppercase accented Latin letter have no code page 936 form; À must not become "A".
    {"ThaiCannotBeHeld", "", u"a\u0E01", false, false},
    {"NoBestFitForAccentedCapital", "", u"\u00C0", false, false},
    {"LoneSurrogate", "", u"x\xD800", false, false},
};

class Cp936ConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Cp936ConversionTest, ConvertsExactlyOrRefuses) {
  const ConversionCase& c = GetParam();
  if (!c.narrow.empty() || c.narrow_converts) {
    const std::optional<std::u16string> wide = Utf16From936(c.narrow);
    if (c.narrow_converts) {
      ASSERT_TRUE(wide.has_value());
      EXPECT_EQ(*wide, c.wide);
    } else {
      EXPECT_EQ(wide, std::nullopt);
    }
  }
  if (!c.wide.empty() || c.wide_converts) {
    const std::optional<std::string> narrow = Cp936FromUtf16(c.wide);
    if (c.wide_converts) {
      ASSERT_TRUE(narrow.has_value());
      EXPECT_EQ(*narrow, c.narrow);
    } else {
      EXPECT_EQ(narrow, std::nullopt);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, Cp936ConversionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cp936LeadByteTest, LeadBytesAreExactlyTheDoubleByteStarts) {
  for (int byte = 0; byte < 256; ++byte) {
    const bool lead = IsLeadByte(static_cast<unsigned char>(byte));
    EXPECT_EQ(lead, byte >= 0x81 && byte <= 0xFE) << byte;
    EXPECT_EQ(IsLeadByte(static_cast<char>(byte)), lead) << byte;
    // A lead byte is exactly a byte the system will not take alone.
    const std::string alone(1, static_cast<char>(byte));
    if (lead) {
      EXPECT_EQ(Utf16From936(alone), std::nullopt) << byte;
    } else if (byte < 0x80) {
      EXPECT_TRUE(Utf16From936(alone).has_value()) << byte;
    }
  }
  EXPECT_TRUE(IsTrailByte('\x5C'));
  EXPECT_TRUE(IsTrailByte('A'));
  EXPECT_FALSE(IsTrailByte('\x7F'));
  EXPECT_FALSE(IsTrailByte('\xFF'));
  EXPECT_FALSE(IsTrailByte('\x3F'));
}

}  // namespace
}  // namespace vellumark::platform
