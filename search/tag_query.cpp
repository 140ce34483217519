#include "search/tag_query.h"

#include <span>
#include <utility>

#include "search/tag_query_parser.h"

namespace vellumark::search {

TagQuery::TagQuery(QuerySyntax syntax) : syntax_(std::move(syntax)) {
  // The matchers view the terms' bytes in `syntax_`, which stay in place from here on: a move of
  // this object moves the vector's storage, not the strings in it.
  matcher_of_term_.reserve(syntax_.terms.size());
  for (const QueryTerm& term : syntax_.terms) {
    if (term.whole_tag) {
      matcher_of_term_.push_back(static_cast<std::uint32_t>(whole_tags_.size()));
      whole_tags_.emplace_back(term.bytes);
    } else {
      matcher_of_term_.push_back(static_cast<std::uint32_t>(contains_.size()));
      contains_.emplace_back(std::span<const std::string>(&term.bytes, 1));
    }
  }
}

bool TagQuery::Matches(std::string_view tag_list_text) const { return Evaluate(syntax_.root, tag_list_text); }

// Recursion follows the nesting of parentheses and "not", which the parser bounds; the operands of
// "and" and "or" are tried in order and the first that decides ends the test.
bool TagQuery::Evaluate(std::uint32_t node_number, std::string_view text) const {
  const QueryNode& node = syntax_.nodes[node_number];
  switch (node.kind) {
    case QueryNodeKind::kTerm: {
      const std::uint32_t matcher = matcher_of_term_[node.index];
      return syntax_.terms[node.index].whole_tag ? whole_tags_[matcher].Matches(text)
                                                 : contains_[matcher].Matches(text);
    }
    case QueryNodeKind::kNot:
      return !Evaluate(node.index, text);
    case QueryNodeKind::kAll:
      for (std::uint32_t i = 0; i < node.count; ++i) {
        if (!Evaluate(syntax_.children[node.index + i], text)) return false;
      }
      return true;
    case QueryNodeKind::kAny:
      for (std::uint32_t i = 0; i < node.count; ++i) {
        if (Evaluate(syntax_.children[node.index + i], text)) return true;
      }
      return false;
  }
  return false;
}

TagQueryParse ParseTagQuery(std::string_view query) {
  QuerySyntaxParse parsed = ParseQuerySyntax(query);
  if (!parsed.syntax) return {std::nullopt, std::move(parsed.error)};
  return {TagQuery(std::move(*parsed.syntax)), {}};
}

}  // namespace vellumark::search
