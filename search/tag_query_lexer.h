#pragma once
// The words of a tag query: terms, "=" terms, the keywords and, or, not (ASCII, any case), and
// parentheses; blanks separate them.
//
// The query is read a character at a time as the search reads tag list texts: a byte with its high
// bit set takes the byte after it along, so a second byte is never taken for a blank, a parenthesis
// or a quote.

#include <cstddef>
#include <string_view>
#include <vector>

#include "search/tag_query_syntax.h"

namespace vellumark::search {

enum class QueryTokenKind { kTerm, kWholeTag, kAnd, kOr, kNot, kOpen, kClose, kEnd, kError };

struct QueryToken {
  QueryTokenKind kind;
  std::size_t offset;      // where the token begins: its first byte, "=" or opening quote
  std::string_view bytes;  // kTerm, kWholeTag: the term's bytes without "=" and quotes; else the token
  QueryErrorKind error{};  // kError: what is wrong
};

// The tokens of `query`, ending with kEnd, or with kError at the first word that cannot be read.
std::vector<QueryToken> TokenizeQuery(std::string_view query);

}  // namespace vellumark::search
