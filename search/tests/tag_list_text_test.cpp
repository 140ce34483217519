/*
 * Checks BuildTagListText against a table of cases, each giving a tag list and the exact text
 * expected: every tag followed by "+", order and repeats kept, an empty tag as a lone "+", and a
 * "+" inside a tag left unescaped.
 */
#include "search/tag_list_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "search/tests/cp936_words.h"

namespace vellumark::search {
namespace {

struct TextCase {
  const char* name;
  std::vector<std::string> tags;
  std::string expected;
};

// Prints only the case name, so a failure report shows the name rather than the case's bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class TagListTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(TagListTextTest, EachTagFollowedByPlus) {
  const TextCase& c = GetParam();
  EXPECT_EQ(BuildTagListText(c.tags), c.expected);
}

// Test names come from each case's name field, so these must stay unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagListTextTest,
    testing::Values(TextCase{"no_tags", {}, ""}, TextCase{"one_tag", {ZHAOPIAN}, ZHAOPIAN "+"},
                    TextCase{"two_tags_in_order", {GONGZUO, BAOGAO}, GONGZUO "+" BAOGAO "+"},
                    TextCase{"order_kept", {BAOGAO, GONGZUO}, BAOGAO "+" GONGZUO "+"},
                    TextCase{"repeated_tag_kept", {GONGZUO, GONGZUO}, GONGZUO "+" GONGZUO "+"},
                    TextCase{"empty_tag_is_a_lone_plus", {""}, "+"},
                    TextCase{"empty_tag_between", {"a", "", "b"}, "a++b+"},
                    TextCase{"plus_not_escaped", {"a+b"}, "a+b+"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumark::search
