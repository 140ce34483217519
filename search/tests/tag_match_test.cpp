#include "search/tag_match.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "search/tests/cp936_words.h"

namespace vellumark::search {
namespace {

struct ContainsCase {
  const char* name;
  std::string text;
  std::string tag;
  bool expected;
};

void PrintTo(const ContainsCase& c, std::ostream* out) { *out << c.name; }

class ContainsTagTest : public testing::TestWithParam<ContainsCase> {};

TEST_P(ContainsTagTest, FindsTheTagOnlyAtCharacterBoundaries) {
  const ContainsCase& c = GetParam();
  EXPECT_EQ(ContainsTag(c.text, c.tag), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContainsTagTest,
    testing::Values(
        ContainsCase{"whole_tag", BAOGAO "+", BAOGAO, true},
        ContainsCase{"second_of_two_tags", GONGZUO "+" BAOGAO "+", BAOGAO, true},
        ContainsCase{"inside_a_longer_tag", NIANDU_BAOGAO "+", BAOGAO, true},
        ContainsCase{"absent", GONGZUO "+" ZHAOPIAN "+", BAOGAO, false},
        // The bytes of 缺 stand in 年度报告 across 度 and 报, the bytes of 掌 in 照片 across 照 and
        // 片: a match there would begin on a second byte.
        ContainsCase{"straddling_two_characters", NIANDU_BAOGAO "+", QUE, false},
        ContainsCase{"straddling_inside_one_tag", ZHAOPIAN "+", ZHANG, false},
        ContainsCase{"straddling_then_real", ZHAOPIAN "+" ZHANG "+", ZHANG, true},
        // 闭照: the bytes of 照 first appear from the second byte of 闭, then one byte later at the
        // real 照. The search must go on from the very next boundary, not skip past the false hit.
        ContainsCase{"false_hit_then_real_one_byte_later", BI ZHAO "+", ZHAO, true},
        ContainsCase{"latin_second_byte_not_a_letter", SHANG "+", "A", false},
        ContainsCase{"latin_after_the_character", SHANG "A+", "A", true},
        ContainsCase{"latin_case_sensitive", "ABC+", "abc", false},
        ContainsCase{"latin_case_sensitive_other_way", "abc+", "ABC", false},
        ContainsCase{"latin_same_case", "xabc+", "abc", true},
        ContainsCase{"plus_in_tag", GONGZUO "+" BAOGAO "+", "+" BAOGAO, true},
        ContainsCase{"across_the_separator", GONGZUO "+" BAOGAO "+", "\xD7\xF7+\xB1\xA8", true},  // 作+报
        ContainsCase{"lone_plus", GONGZUO "+", "+", true},
        ContainsCase{"two_pluses_need_an_empty_tag", GONGZUO "+", "++", false},
        ContainsCase{"two_pluses_after_an_empty_tag", "a++", "++", true},
        ContainsCase{"empty_tag_in_text", GONGZUO "+", "", true},
        ContainsCase{"empty_tag_in_lone_plus", "+", "", true},
        ContainsCase{"empty_tag_in_empty_text", "", "", false},
        ContainsCase{"tag_in_empty_text", "", BAOGAO, false},
        ContainsCase{"tag_longer_than_text", "\xB1\xA8", BAOGAO, false},
        // A match may end inside a character: 报 and the first byte of 告.
        ContainsCase{"match_ending_on_a_first_byte", BAOGAO "+", "\xB1\xA8\xB8", true},
        // A text cut after a first byte: the lone byte is a character boundary of its own, and
        // nothing is read past the end.
        ContainsCase{"truncated_first_byte_found", "ab\xB1", "\xB1", true},
        ContainsCase{"truncated_first_byte_after_character", "\xB1\xA8\xB1", "\xB1\xA8\xB1", true},
        ContainsCase{"truncated_first_byte_as_second_byte", "\xB1\xA8\xB1", "\xA8\xB1", false},
        ContainsCase{"truncated_first_byte_tag_runs_past_end", "+\xB1", "\xB1\xA8", false}),
    [](const testing::TestParamInfo<ContainsCase>& info) { return std::string(info.param.name); });

// The rule in its plainest words, one character at a time: at the first byte of each character,
// compare the tag byte by byte.
bool ContainsByCharacters(const std::string& text, const std::string& tag) {
  for (std::size_t i = 0; i < text.size(); i += (static_cast<unsigned char>(text[i]) & 0x80) != 0 ? 2 : 1) {
    if (text.compare(i, tag.size(), tag) == 0 && i + tag.size() <= text.size()) return true;
  }
  return false;
}

// Texts of every length up to several windows of the vector search, of double-byte characters drawn
// from a few lead and second bytes (so that tags recur, straddling too), "+" and Latin letters; tags
// cut from the text at any byte, or made up. Covers the short-text loads, the windows and their
// seams, and tags longer than a window.
TEST(ContainsTagGeneratedTest, AgreesWithTheRuleCharacterByCharacter) {
  std::mt19937 random(936);
  const unsigned char kBytes[] = {0xB1, 0xA8, 0xC8, 0xD5, 0x81, 'A', '+', 0x00};
  int found = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::size_t size = random() % 200;
    std::string text;
    while (text.size() < size) {
      const unsigned char byte = kBytes[random() % sizeof(kBytes)];
      text += static_cast<char>(byte);
      if ((byte & 0x80) != 0 && random() % 8 != 0)
        text += static_cast<char>(kBytes[random() % sizeof(kBytes)]);
    }
    std::string tag;
    if (!text.empty() && random() % 4 != 0) {
      const std::size_t at = random() % text.size();
      tag = text.substr(at, 1 + random() % 80);
    } else {
      for (std::size_t n = random() % 6; n > 0; --n)
        tag += static_cast<char>(kBytes[random() % sizeof(kBytes)]);
    }
    const bool expected = !text.empty() && ContainsByCharacters(text, tag);
    ASSERT_EQ(ContainsTag(text, tag), expected)
        << "text of " << text.size() << " bytes, tag of " << tag.size() << " bytes, round " << round;
    const std::vector<std::string> tags = {tag};
    ASSERT_EQ(TagMatcher(tags).Matches(text), expected) << "prepared, round " << round;
    found += expected ? 1 : 0;
  }
  // Both answers are common, so neither can hide a fault behind the other.
  EXPECT_GT(found, 5000);
  EXPECT_LT(found, 15000);
}

// Many texts through one prepared matcher at once, as the search hands them over: runs of a few
// hundred texts, some long, some shorter than the tag, some empty, against one or two tags.
TEST(MatchEachGeneratedTest, AgreesWithTheRuleTextByText) {
  std::mt19937 random(20);
  const unsigned char kBytes[] = {0xB1, 0xA8, 0xC8, 0xD5, 0x81, 'A', '+', 0x00};
  auto make_text = [&](std::size_t size) {
    std::string text;
    while (text.size() < size) {
      const unsigned char byte = kBytes[random() % sizeof(kBytes)];
      text += static_cast<char>(byte);
      if ((byte & 0x80) != 0 && random() % 8 != 0)
        text += static_cast<char>(kBytes[random() % sizeof(kBytes)]);
    }
    return text;
  };
  std::size_t found = 0;
  std::size_t tested = 0;
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> texts(1 + random() % 400);
    for (std::string& text : texts) {
      const unsigned kind = random() % 16;
      text = make_text(kind == 0 ? 0 : kind == 1 ? 1000 + random() % 3000 : random() % 120);
    }
    std::vector<std::string> tags;
    for (std::size_t n = 1 + random() % 2; n > 0; --n) {
      const std::string& from = texts[random() % texts.size()];
      tags.push_back(from.empty() || random() % 4 == 0
                         ? make_text(random() % 6)
                         : from.substr(random() % from.size(), 1 + random() % 12));
    }
    // Every second view is the text, as in runs of records with two fields.
    std::vector<std::string_view> views;
    std::vector<std::size_t> expected = {7};
    for (std::size_t i = 0; i < texts.size(); ++i) {
      views.push_back(texts[i]);
      views.push_back("-");
      bool all = !texts[i].empty();
      for (const std::string& tag : tags) all = all && ContainsByCharacters(texts[i], tag);
      if (all) expected.push_back(i);
    }
    std::vector<std::size_t> hits = {7};
    TagMatcher(tags).MatchEach(views, 2, hits);
    ASSERT_EQ(hits, expected) << "round " << round;
    found += expected.size() - 1;
    tested += texts.size();
  }
  EXPECT_GT(found, tested / 10);
  EXPECT_LT(found, tested * 9 / 10);
}

struct AllCase {
  const char* name;
  std::string text;
  std::vector<std::string> tags;
  bool expected;
};

void PrintTo(const AllCase& c, std::ostream* out) { *out << c.name; }

class MatchesAllTagsTest : public testing::TestWithParam<AllCase> {};

TEST_P(MatchesAllTagsTest, EveryTagRequiredInAnyOrder) {
  const AllCase& c = GetParam();
  EXPECT_EQ(MatchesAllTags(c.text, c.tags), c.expected);
  const TagMatcher matcher(c.tags);
  EXPECT_EQ(matcher.Matches(c.text), c.expected) << "prepared";
  // Many at once: the case's text at every second place, something else between.
  const std::string_view texts[] = {c.text, "-", c.text, "-", c.text};
  std::vector<std::size_t> hits = {99};
  matcher.MatchEach(texts, 2, hits);
  const std::vector<std::size_t> expected_hits =
      c.expected ? std::vector<std::size_t>{99, 0, 1, 2} : std::vector<std::size_t>{99};
  EXPECT_EQ(hits, expected_hits) << "many";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchesAllTagsTest,
    testing::Values(AllCase{"one_of_one", GONGZUO "+", {GONGZUO}, true},
                    AllCase{"both_in_order", GONGZUO "+" BAOGAO "+", {GONGZUO, BAOGAO}, true},
                    AllCase{"both_other_order", BAOGAO "+" GONGZUO "+", {GONGZUO, BAOGAO}, true},
                    AllCase{"only_first", GONGZUO "+", {GONGZUO, BAOGAO}, false},
                    AllCase{"only_second", BAOGAO "+", {GONGZUO, BAOGAO}, false},
                    AllCase{"inside_a_longer_tag", ZHAOPIAN "+" NIANDU_BAOGAO "+", {BAOGAO, ZHAOPIAN}, true},
                    // A ticked parent does not bring its sub-tags: a file with only 报告 lacks 工作.
                    AllCase{"parent_not_implied", BAOGAO "+", {GONGZUO}, false},
                    AllCase{"straddle_is_a_miss", NIANDU_BAOGAO "+", {BAOGAO, QUE}, false},
                    AllCase{"same_tag_twice", GONGZUO "+", {GONGZUO, GONGZUO}, true},
                    AllCase{"latin_case", "ABC+", {"ABC", "abc"}, false},
                    AllCase{"empty_tag_and_a_tag", GONGZUO "+", {"", GONGZUO}, true},
                    AllCase{"empty_tag_in_empty_text", "", {""}, false},
                    AllCase{"no_tags_non_empty_text", GONGZUO "+", {}, true},
                    AllCase{"no_tags_empty_text", "", {}, false}),
    [](const testing::TestParamInfo<AllCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumark::search
