#include "search/tag_query.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "search/tests/cp936_words.h"
#include "search/tests/tag_query_model.h"

namespace vellumark::search {
namespace {

// Tag list texts that tell the cases apart: tags inside longer tags, terms whose bytes straddle two
// characters (缺 in 年度报告, 掌 in 照片, 照 after 闭), a second byte "\" (誠), the keywords and
// query punctuation as tags, an empty tag, a last tag with no "+", a lone first byte, the empty text.
const std::vector<std::string> kTexts = {
    "",
    GONGZUO "+" BAOGAO "+",
    NIANDU_BAOGAO "+",
    BAOGAO "+",
    ZHAOPIAN "+",
    ZHAOPIAN "+" ZHANG "+",
    JIATING "+" LVXING "+" ZHAOPIAN "+",
    GONGZUO "+" NIANDU_BAOGAO "+" YINYUE "+",
    YINYUE "+" GONGZUO "+",
    BI ZHAO "+",
    "abc+ABC+",
    "and+or+not+",
    "a b+(x)+=x+",
    CHENG "+",
    "\\+",
    GONGZUO "+" BAOGAO,
    GONGZUO "++",
    "\xB1",
    "\xB1+",
};

// The answer a query must give for one text, in the model's terms.
struct Record {
  std::string_view text;
  bool has(std::string_view term) const { return model::Contains(text, term); }
  bool whole(std::string_view term) const { return model::HasWholeTag(text, term); }
};

struct QueryCase {
  const char* name;
  std::string query;
  std::function<bool(const Record&)> expected;
};

void PrintTo(const QueryCase& c, std::ostream* out) { *out << c.name; }

class TagQueryTest : public testing::TestWithParam<QueryCase> {};

TEST_P(TagQueryTest, AgreesWithTheModelOnEveryText) {
  const QueryCase& c = GetParam();
  const TagQueryParse parsed = ParseTagQuery(c.query);
  ASSERT_TRUE(parsed.query.has_value()) << parsed.error.message;
  int matched = 0;
  for (const std::string& text : kTexts) {
    const bool expected = c.expected(Record{text});
    EXPECT_EQ(parsed.query->Matches(text), expected) << "text of " << text.size() << " bytes: " << text;
    matched += expected ? 1 : 0;
  }
  // Each case selects some texts and not others, so it tells a right evaluation from a constant one.
  EXPECT_GT(matched, 0);
  EXPECT_LT(matched, static_cast<int>(kTexts.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagQueryTest,
    testing::Values(
        // Terms alone.
        QueryCase{"bare_term", BAOGAO, [](const Record& r) { return r.has(BAOGAO); }},
        QueryCase{"whole_tag", "=" BAOGAO, [](const Record& r) { return r.whole(BAOGAO); }},
        QueryCase{"bare_term_inside_a_longer_tag_but_not_whole", BAOGAO " not =" BAOGAO,
                  [](const Record& r) { return r.has(BAOGAO) && !r.whole(BAOGAO); }},
        QueryCase{"whole_tags_or", "=" BAOGAO " or =" NIANDU_BAOGAO,
                  [](const Record& r) { return r.whole(BAOGAO) || r.whole(NIANDU_BAOGAO); }},
        QueryCase{"latin_case_sensitive", "ABC", [](const Record& r) { return r.has("ABC"); }},
        QueryCase{"empty_quoted_term_matches_any_text", "\"\"", [](const Record& r) { return r.has(""); }},
        // And: written, implied, in any case, between blanks of any kind or parentheses.
        QueryCase{"implied_and", BAOGAO " " GONGZUO,
                  [](const Record& r) { return r.has(BAOGAO) && r.has(GONGZUO); }},
        QueryCase{"written_and", BAOGAO " and " GONGZUO,
                  [](const Record& r) { return r.has(BAOGAO) && r.has(GONGZUO); }},
        QueryCase{"keyword_any_case", BAOGAO " AnD " GONGZUO " oR " ZHAOPIAN,
                  [](const Record& r) { return (r.has(BAOGAO) && r.has(GONGZUO)) || r.has(ZHAOPIAN); }},
        QueryCase{"tabs_and_newlines_are_blanks", "\t" BAOGAO "\n" GONGZUO "\r\n",
                  [](const Record& r) { return r.has(BAOGAO) && r.has(GONGZUO); }},
        QueryCase{"parentheses_need_no_blanks", "(" BAOGAO ")(" GONGZUO ")" YINYUE,
                  [](const Record& r) { return r.has(BAOGAO) && r.has(GONGZUO) && r.has(YINYUE); }},
        QueryCase{"quote_ends_a_bare_word", BAOGAO "\"" GONGZUO "\"",
                  [](const Record& r) { return r.has(BAOGAO) && r.has(GONGZUO); }},
        // Precedence: not, then and, then or.
        QueryCase{"or", BAOGAO " or " ZHAOPIAN,
                  [](const Record& r) { return r.has(BAOGAO) || r.has(ZHAOPIAN); }},
        QueryCase{"not", "not " BAOGAO, [](const Record& r) { return !r.has(BAOGAO); }},
        QueryCase{"not_binds_tighter_than_and", "NOT " BAOGAO " " GONGZUO,
                  [](const Record& r) { return !r.has(BAOGAO) && r.has(GONGZUO); }},
        QueryCase{"not_of_a_group", "not (" BAOGAO " " GONGZUO ")",
                  [](const Record& r) { return !(r.has(BAOGAO) && r.has(GONGZUO)); }},
        QueryCase{"double_not", "not not " BAOGAO, [](const Record& r) { return r.has(BAOGAO); }},
        QueryCase{"and_binds_tighter_than_or", GONGZUO " or " ZHAOPIAN " " LVXING,
                  [](const Record& r) { return r.has(GONGZUO) || (r.has(ZHAOPIAN) && r.has(LVXING)); }},
        QueryCase{"and_binds_tighter_than_or_on_the_left", GONGZUO " " YINYUE " or " ZHAOPIAN,
                  [](const Record& r) { return (r.has(GONGZUO) && r.has(YINYUE)) || r.has(ZHAOPIAN); }},
        QueryCase{"parentheses_override", "(" GONGZUO " or " ZHAOPIAN ") " BAOGAO,
                  [](const Record& r) { return (r.has(GONGZUO) || r.has(ZHAOPIAN)) && r.has(BAOGAO); }},
        QueryCase{"all_three_levels", GONGZUO " or " ZHAOPIAN " and not " LVXING,
                  [](const Record& r) { return r.has(GONGZUO) || (r.has(ZHAOPIAN) && !r.has(LVXING)); }},
        QueryCase{"nested_groups", "((" GONGZUO " or (" ZHAOPIAN ")) and not (" YINYUE " or =" BAOGAO "))",
                  [](const Record& r) {
                    return (r.has(GONGZUO) || r.has(ZHAOPIAN)) && !(r.has(YINYUE) || r.whole(BAOGAO));
                  }},
        // Quotes hold blanks, parentheses, keywords and a leading "=" as plain bytes.
        QueryCase{"quoted_keyword", "\"and\" or \"NOT\"",
                  [](const Record& r) { return r.has("and") || r.has("NOT"); }},
        QueryCase{"quoted_blank", "\"a b\"", [](const Record& r) { return r.has("a b"); }},
        QueryCase{"quoted_parentheses", "\"(x)\"", [](const Record& r) { return r.has("(x)"); }},
        QueryCase{"quoted_equals_is_a_bare_term", "\"=x\"", [](const Record& r) { return r.has("=x"); }},
        QueryCase{"whole_tag_quoted", "=\"a b\"", [](const Record& r) { return r.whole("a b"); }},
        QueryCase{"whole_tag_keyword", "=and", [](const Record& r) { return r.whole("and"); }},
        // Double-byte boundaries: bytes that stand across two characters are not a match.
        QueryCase{"straddling_term", QUE " or " ZHAOPIAN,
                  [](const Record& r) { return r.has(QUE) || r.has(ZHAOPIAN); }},
        QueryCase{"straddling_and_real", "not " ZHANG, [](const Record& r) { return !r.has(ZHANG); }},
        QueryCase{"false_start_then_real", ZHAO, [](const Record& r) { return r.has(ZHAO); }},
        QueryCase{"backslash_as_second_byte_not_found", "\\", [](const Record& r) { return r.has("\\"); }},
        QueryCase{"backslash_second_byte_closes_no_quote", "\"" CHENG "\" or " BAOGAO,
                  [](const Record& r) { return r.has(CHENG) || r.has(BAOGAO); }},
        QueryCase{"backslash_second_byte_in_parentheses", "(" CHENG ")",
                  [](const Record& r) { return r.has(CHENG); }},
        QueryCase{"backslash_second_byte_whole_tag", "=" CHENG,
                  [](const Record& r) { return r.whole(CHENG); }},
        QueryCase{"lone_first_byte_whole_tag", "=\xB1", [](const Record& r) { return r.whole("\xB1"); }},
        // Tags of the text: a last tag with no "+" is not a tag; "+" may end an empty tag.
        QueryCase{"unterminated_last_tag_not_whole", "=" GONGZUO " =" BAOGAO,
                  [](const Record& r) { return r.whole(GONGZUO) && r.whole(BAOGAO); }}),
    [](const testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

struct ErrorCase {
  const char* name;
  std::string query;
  QueryErrorKind kind;
  std::size_t offset;
  const char* says;  // a word the message must hold
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class TagQueryErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(TagQueryErrorTest, NamesTheFaultAndItsOffset) {
  const ErrorCase& c = GetParam();
  const TagQueryParse parsed = ParseTagQuery(c.query);
  ASSERT_FALSE(parsed.query.has_value());
  EXPECT_EQ(parsed.error.kind, c.kind);
  EXPECT_EQ(parsed.error.offset, c.offset);
  EXPECT_NE(parsed.error.message.find("byte " + std::to_string(c.offset)), std::string::npos)
      << parsed.error.message;
  EXPECT_NE(parsed.error.message.find(c.says), std::string::npos) << parsed.error.message;
}

const std::string kNested101 = std::string(101, '(') + "a" + std::string(101, ')');
std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagQueryErrorTest,
    testing::Values(
        ErrorCase{"empty", "", QueryErrorKind::kEmptyQuery, 0, "empty query"},
        ErrorCase{"blanks_only", " \t\n", QueryErrorKind::kEmptyQuery, 0, "empty query"},
        ErrorCase{"unclosed", "(" BAOGAO, QueryErrorKind::kUnclosedParenthesis, 0, "never closed"},
        ErrorCase{"unclosed_outer", "((" BAOGAO ")", QueryErrorKind::kUnclosedParenthesis, 0, "never closed"},
        ErrorCase{"unclosed_alone", "a (", QueryErrorKind::kUnclosedParenthesis, 2, "never closed"},
        ErrorCase{"unopened", BAOGAO ")", QueryErrorKind::kUnopenedParenthesis, 4, "no '('"},
        ErrorCase{"unopened_first", ") a", QueryErrorKind::kUnopenedParenthesis, 0, "no '('"},
        ErrorCase{"empty_parentheses", "a ()", QueryErrorKind::kEmptyParentheses, 2, "empty parentheses"},
        ErrorCase{"and_at_end", BAOGAO " and", QueryErrorKind::kNoTermAfterOperator, 5, "'and'"},
        ErrorCase{"and_at_start", "AND " BAOGAO, QueryErrorKind::kNoTermBeforeOperator, 0, "'AND'"},
        ErrorCase{"or_after_or", BAOGAO " or or " GONGZUO, QueryErrorKind::kNoTermAfterOperator, 5, "'or'"},
        ErrorCase{"not_alone", "not", QueryErrorKind::kNoTermAfterOperator, 0, "'not'"},
        ErrorCase{"not_before_close", "(a not)", QueryErrorKind::kNoTermAfterOperator, 3, "'not'"},
        ErrorCase{"or_after_open", BAOGAO " (or " GONGZUO ")", QueryErrorKind::kNoTermBeforeOperator, 6,
                  "'or'"},
        ErrorCase{"and_before_close", BAOGAO " and )", QueryErrorKind::kNoTermAfterOperator, 5, "'and'"},
        ErrorCase{"equals_alone", "=", QueryErrorKind::kEmptyWholeTag, 0, "empty whole-tag"},
        ErrorCase{"equals_then_blank", BAOGAO " = " GONGZUO, QueryErrorKind::kEmptyWholeTag, 5,
                  "empty whole-tag"},
        ErrorCase{"equals_empty_quotes", "=\"\"", QueryErrorKind::kEmptyWholeTag, 0, "empty whole-tag"},
        ErrorCase{"equals_then_parenthesis", "=(a)", QueryErrorKind::kEmptyWholeTag, 0, "empty whole-tag"},
        ErrorCase{"plus_in_whole_tag", "=" GONGZUO "+" BAOGAO, QueryErrorKind::kPlusInWholeTag, 5, "'+'"},
        ErrorCase{"plus_in_quoted_whole_tag", "a =\"b+\"", QueryErrorKind::kPlusInWholeTag, 5, "'+'"},
        ErrorCase{"unterminated_quote", "\"" BAOGAO, QueryErrorKind::kUnterminatedQuote, 0,
                  "unterminated quote"},
        ErrorCase{"unterminated_quote_later", BAOGAO " \"" GONGZUO " or", QueryErrorKind::kUnterminatedQuote,
                  5, "unterminated quote"},
        ErrorCase{"unterminated_quote_in_group", "(" BAOGAO " \"x", QueryErrorKind::kUnterminatedQuote, 6,
                  "unterminated quote"},
        // A byte with its high bit set takes the next byte along, whatever it is: the quote or the
        // parenthesis after a lone first byte belongs to the character and closes nothing.
        ErrorCase{"first_byte_takes_the_quote", "\"\xB1\"", QueryErrorKind::kUnterminatedQuote, 0,
                  "unterminated quote"},
        ErrorCase{"first_byte_takes_the_parenthesis", "(\xB1)", QueryErrorKind::kUnclosedParenthesis, 0,
                  "never closed"},
        ErrorCase{"parentheses_too_deep", kNested101, QueryErrorKind::kTooDeep, 100, "too deep"},
        ErrorCase{"nots_too_deep", Repeat("not ", 101) + "a", QueryErrorKind::kTooDeep, 400, "too deep"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// The nesting limit lets through exactly what it names, and a long chain of "and" or "or" is no
// nesting at all: a query of thousands of terms parses and agrees with the model.
TEST(TagQueryLimitsTest, DeepestNestingAndLongChainsParse) {
  const std::string deepest =
      std::string(kMaxQueryNesting, '(') + BAOGAO + std::string(kMaxQueryNesting, ')');
  const TagQueryParse nested = ParseTagQuery(deepest);
  ASSERT_TRUE(nested.query.has_value()) << nested.error.message;
  const std::string chain = Repeat("not " ZHANG " and " GONGZUO " or ", 5000) + "=" BAOGAO;
  const TagQueryParse chained = ParseTagQuery(chain);
  ASSERT_TRUE(chained.query.has_value()) << chained.error.message;
  for (const std::string& text : kTexts) {
    const Record r{text};
    EXPECT_EQ(nested.query->Matches(text), r.has(BAOGAO)) << text;
    EXPECT_EQ(chained.query->Matches(text), (!r.has(ZHANG) && r.has(GONGZUO)) || r.whole(BAOGAO)) << text;
  }
}

// The prepared matchers view the query's own terms; a query moved elsewhere, its old place reused,
// still finds them. Short terms live inside their string objects, so this would catch matchers left
// pointing at the object a move emptied.
TEST(TagQueryLimitsTest, MovedQueryKeepsItsTerms) {
  std::vector<TagQuery> queries;
  for (const char* text : {"a or =b", "x y", "not c"}) {
    TagQueryParse parsed = ParseTagQuery(text);
    ASSERT_TRUE(parsed.query.has_value()) << parsed.error.message;
    queries.push_back(std::move(*parsed.query));
    parsed.query.reset();
    TagQueryParse reuse = ParseTagQuery("zzzz zzzz zzzz");
    ASSERT_TRUE(reuse.query.has_value());
  }
  for (const std::string text : {"a+", "b+", "ab+", "x+y+", "c+", "xy+"}) {
    const Record r{text};
    EXPECT_EQ(queries[0].Matches(text), r.has("a") || r.whole("b")) << text;
    EXPECT_EQ(queries[1].Matches(text), r.has("x") && r.has("y")) << text;
    EXPECT_EQ(queries[2].Matches(text), !r.has("c")) << text;
  }
}

}  // namespace
}  // namespace vellumark::search
