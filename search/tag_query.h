#pragma once
// Boolean tag queries: which tag list texts does a query such as
//   报告 and (工作 or =家庭) not 草稿
// select?
//
// A query is terms joined by "and", "or" and "not" and grouped by parentheses; "not" binds tightest,
// then "and", then "or", and two operands side by side are joined by "and". The keywords are ASCII
// words in any case. A bare term is found as the window's search finds one search tag (ContainsTag:
// anywhere in the text, at a character boundary). "=TERM" instead needs a whole tag of the text equal
// to TERM (WholeTagMatcher). A term in double quotes may hold blanks, parentheses, a leading "=" or a
// keyword; there is no escape, so no term holds a double quote. Terms are code page 936 bytes.
//
// "not" is plain negation, so "not 报告" also selects a record whose tag list text is empty.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "search/tag_match.h"
#include "search/tag_query_syntax.h"
#include "search/whole_tag_match.h"

namespace vellumark::search {

// A parsed query, prepared once for a scan over many records: each term's matcher is built here, and
// Matches then allocates nothing. Matches is const and may run on several threads at once. It can be
// moved but not copied: the matchers view the terms it owns.
class TagQuery {
 public:
  explicit TagQuery(QuerySyntax syntax);
  TagQuery(TagQuery&&) noexcept = default;
  TagQuery& operator=(TagQuery&&) noexcept = default;
  TagQuery(const TagQuery&) = delete;
  TagQuery& operator=(const TagQuery&) = delete;

  bool Matches(std::string_view tag_list_text) const;

 private:
  bool Evaluate(std::uint32_t node, std::string_view text) const;

  QuerySyntax syntax_;
  // Per term, the number of its matcher in `contains_` or `whole_tags_`, as the term says.
  std::vector<std::uint32_t> matcher_of_term_;
  std::vector<TagMatcher> contains_;
  std::vector<WholeTagMatcher> whole_tags_;
};

// Either the prepared query or, when `query` is empty, what is wrong with the text and where.
struct TagQueryParse {
  std::optional<TagQuery> query;
  QueryError error{};
};

// Parses and prepares `query`. Never throws for any text: a text that is not a query gives its error.
TagQueryParse ParseTagQuery(std::string_view query);

}  // namespace vellumark::search
