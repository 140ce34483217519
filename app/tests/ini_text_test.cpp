/*
 * Checks the text-level settings functions against byte strings in code page 936. IniFind reads a
 * value by section and key, and IniSet returns the whole text with one key set, or nullopt when it
 * cannot write the input. EqualNoCase936 compares names. Each table case is a parameter whose name
 * becomes the test's name. IniSet results are read back through IniFind, so the two must agree on
 * parsing. The double-byte cases check that a trail byte is never taken for a bracket or folded as
 * a letter.
 */
#include "settings/ini_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace vellumark::app {
namespace {

// expected is nullopt when the key is absent, as opposed to present with an empty value.
struct FindCase {
  const char* name;
  std::string content;
  std::string section;
  std::string key;
  std::optional<std::string> expected;
};

// Found by argument-dependent lookup, so failure output shows the case name instead of a byte dump
// of the struct.
void PrintTo(const FindCase& c, std::ostream* out) { *out << c.name; }

class IniFindTest : public testing::TestWithParam<FindCase> {};

// The table covers these rules: blanks around names and values are trimmed, and one pair of
// enclosing quotes is removed. ASCII case is ignored, an empty value counts as present, and the
// first match of a key in the first matching section wins.
TEST_P(IniFindTest, ReadsAsThePrivateProfileFunctionsDo) {
  const FindCase& c = GetParam();
  EXPECT_EQ(IniFind(c.content, c.section, c.key), c.expected);
}

// "\x81\x5D" is one double-byte character whose trail byte is "]"; "\x81\x41" / "\x81\x61" differ
// only in a trail byte that a byte-wise case fold would wrongly treat as "A" / "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, IniFindTest,
    testing::Values(FindCase{"plain", "[a]\r\nk=v\r\n", "a", "k", "v"},
                    FindCase{"lf_only_and_no_final_break", "[a]\nk=v", "a", "k", "v"},
                    FindCase{"blanks_trimmed", "  [ a ]  \r\n  k  =  v w  \r\n", "a", "k", "v w"},
                    FindCase{"quotes_removed", "[a]\r\nk=\"x y\"\r\n", "a", "k", "x y"},
                    FindCase{"unmatched_quote_kept", "[a]\r\nk=\"x\r\n", "a", "k", "\"x"},
                    FindCase{"ascii_case_folded", "[Sec]\r\nKey=1\r\n", "sEC", "kEY", "1"},
                    FindCase{"empty_value_is_present", "[a]\r\nk=\r\n", "a", "k", ""},
                    FindCase{"key_in_other_section", "[a]\r\nx=1\r\n[b]\r\nk=2\r\n", "a", "k", std::nullopt},
                    FindCase{"missing_section", "[a]\r\nk=1\r\n", "b", "k", std::nullopt},
                    FindCase{"first_duplicate_wins", "[a]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\n", "a", "k", "1"},
                    FindCase{"key_before_any_section", "k=1\r\n[a]\r\n", "a", "k", std::nullopt},
                    FindCase{"line_without_equals_ignored", "[a]\r\nk\r\nk=2\r\n", "a", "k", "2"},
                    FindCase{"trail_byte_bracket_in_section", "[\x81\x5D]\r\nk=1\r\n", "\x81\x5D", "k", "1"},
                    FindCase{"trail_bytes_not_case_folded", "[\x81\x41]\r\nk=1\r\n", "\x81\x61", "k",
                             std::nullopt},
                    FindCase{"chinese_names", "[\xc4\xbf\xb1\xea]\r\n\xc4\xac\xc8\xcf=C:\r\n",
                             "\xc4\xbf\xb1\xea", "\xc4\xac\xc8\xcf", "C:"}),
    [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

// expected is the whole new text, or nullopt when IniSet refuses the input.
struct SetCase {
  const char* name;
  std::string content;
  std::string section;
  std::string key;
  std::string value;
  std::optional<std::string> expected;
};

void PrintTo(const SetCase& c, std::ostream* out) { *out << c.name; }

class IniSetTest : public testing::TestWithParam<SetCase> {};

TEST_P(IniSetTest, ChangesOneLineAndKeepsTheRest) {
  const SetCase& c = GetParam();
  // A refused write returns nullopt and leaves nothing to read back.
  auto result = IniSet(c.content, c.section, c.key, c.value);
  EXPECT_EQ(result, c.expected);
  if (result) {
    // Reading back through IniFind ties IniSet's output to the reader's rules.
    EXPECT_EQ(IniFind(*result, c.section, c.key), c.value);
  }
}

// A new key goes after the last key line of its section, ahead of any blank line, and a new
// section is appended. A replaced line takes the given key's spelling and keeps its own line
// break. A missing or bare-CR break before added text becomes CRLF. Names with line breaks, '=',
// blanks, a closing bracket or a dangling lead byte are refused, as are empty keys and values with
// breaks or broken characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniSetTest,
    testing::Values(
        SetCase{"empty_file", "", "a", "k", "v", "[a]\r\nk=v\r\n"},
        SetCase{"replace_in_place", "; note\r\n[a]\r\nx=1\r\nk=old\r\ny=2\r\n", "a", "k", "new",
                "; note\r\n[a]\r\nx=1\r\nk=new\r\ny=2\r\n"},
        SetCase{"replace_keeps_lf_terminator", "[a]\nk=old\nz=1\n", "a", "K", "new", "[a]\nK=new\nz=1\n"},
        SetCase{"new_key_at_end_of_its_section", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n", "a", "k", "v",
                "[a]\r\nx=1\r\nk=v\r\n\r\n[b]\r\ny=2\r\n"},
        SetCase{"new_key_in_last_section_without_break", "[a]\r\nx=1", "a", "k", "v",
                "[a]\r\nx=1\r\nk=v\r\n"},
        SetCase{"new_key_after_line_ending_in_bare_cr", "[a]\r\nx=1\r", "a", "k", "v",
                "[a]\r\nx=1\r\nk=v\r\n"},
        SetCase{"new_key_in_empty_section", "[a]\r\n[b]\r\n", "a", "k", "v", "[a]\r\nk=v\r\n[b]\r\n"},
        SetCase{"new_section_at_end", "[a]\r\nx=1\r\n", "b", "k", "v", "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
        SetCase{"new_section_after_unterminated_line", "[a]\r\nx=1", "b", "k", "v",
                "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
        SetCase{"empty_value", "[a]\r\nk=1\r\n", "a", "k", "", "[a]\r\nk=\r\n"},
        SetCase{"value_with_line_break_refused", "", "a", "k", "1\r\n[b]", std::nullopt},
        SetCase{"key_with_equals_refused", "", "a", "k=", "v", std::nullopt},
        SetCase{"empty_key_refused", "", "a", "", "v", std::nullopt},
        SetCase{"key_with_blanks_refused", "", "a", " k", "v", std::nullopt},
        SetCase{"section_with_bracket_refused", "", "a]b", "k", "v", std::nullopt},
        SetCase{"section_ending_in_lead_byte_refused", "", "a\xf8", "k", "v", std::nullopt},
        SetCase{"value_with_broken_character_refused", "", "a", "k", "\x81\x0d", std::nullopt},
        SetCase{"section_with_trail_byte_bracket_allowed", "", "\x81\x5D", "k", "v",
                "[\x81\x5D]\r\nk=v\r\n"}),
    [](const testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

// ASCII letters after a complete double-byte character are still folded. A trail byte in the
// letter range is not, and a difference in length fails.
TEST(EqualNoCase936Test, FoldsAsciiOnlyOutsideDoubleByteCharacters) {
  EXPECT_TRUE(EqualNoCase936("AbC", "aBc"));
  EXPECT_TRUE(EqualNoCase936("\xc6\xa4X", "\xc6\xa4x"));
  EXPECT_FALSE(EqualNoCase936("\x81\x41", "\x81\x61"));
  EXPECT_FALSE(EqualNoCase936("ab", "abc"));
}

}  // namespace
}  // namespace vellumark::app
