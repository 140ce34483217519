#pragma once
// The parser of tag queries: or binds loosest, then and (written or implied by two operands side
// by side), then not; parentheses group; and and or are left-associative.

#include <optional>
#include <string_view>

#include "search/tag_query_syntax.h"

namespace vellumark::search {

// Either the syntax or, when `syntax` is empty, the first error met reading from the left.
struct QuerySyntaxParse {
  std::optional<QuerySyntax> syntax;
  QueryError error{};
};

QuerySyntaxParse ParseQuerySyntax(std::string_view query);

}  // namespace vellumark::search
