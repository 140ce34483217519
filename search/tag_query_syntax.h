#pragma once
// The parsed form of a tag query, between the parser that builds it and the prepared query that
// evaluates it; and the error a text that does not parse gives instead.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vellumark::search {

enum class QueryErrorKind {
  kEmptyQuery,            // nothing but blanks
  kUnclosedParenthesis,   // a "(" with no ")" after it
  kUnopenedParenthesis,   // a ")" with no "(" before it
  kEmptyParentheses,      // "()" with no term inside
  kNoTermAfterOperator,   // "a and", "not", "a or )"
  kNoTermBeforeOperator,  // "and a", "(or a)"
  kEmptyWholeTag,         // "=" with no tag after it, or `=""`
  kPlusInWholeTag,        // "=a+b": "+" ends a tag, so no tag holds it
  kUnterminatedQuote,     // a '"' with no closing '"'
  kTooDeep,               // parentheses and "not" nested past the parser's limit
};

struct QueryError {
  QueryErrorKind kind;
  std::size_t offset;   // byte offset in the query text of what is wrong
  std::string message;  // says what is wrong and at which byte
};

// Parentheses and "not" nest at most this deep: the parser and the evaluation recurse once per level,
// so a hostile query cannot run the stack out. "and" and "or" chains do not nest (see QueryNode).
inline constexpr int kMaxQueryNesting = 100;

struct QueryTerm {
  std::string bytes;  // code page 936 bytes, quotes removed
  bool whole_tag;     // "=TERM": must equal one tag; otherwise found anywhere, as the window's search does
};

enum class QueryNodeKind : std::uint8_t { kTerm, kNot, kAll, kAny };

// kTerm: `index` is the term's number. kNot: `index` is the negated node. kAll ("and") and kAny
// ("or"): the operands are children[index] ... children[index + count - 1]. A chain "a and b and c"
// is one kAll of three operands rather than a nest of two, so that long chains stay shallow.
struct QueryNode {
  QueryNodeKind kind;
  std::uint32_t index;
  std::uint32_t count;
};

struct QuerySyntax {
  std::vector<QueryTerm> terms;
  std::vector<QueryNode> nodes;
  std::vector<std::uint32_t> children;
  std::uint32_t root = 0;
};

}  // namespace vellumark::search
