#include "search/tag_query_lexer.h"

namespace vellumark::search {
namespace {

bool IsBlank(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f';
}

// Bytes that end a bare word: a quote starts a quoted term of its own, so `a"b c"` is two terms.
bool EndsWord(char byte) { return IsBlank(byte) || byte == '(' || byte == ')' || byte == '"'; }

// The size of the character at `at`: a byte with its high bit set is a double-byte character's
// first byte, and a query cut after it leaves a character of one byte.
std::size_t CharacterSize(std::string_view query, std::size_t at) {
  const bool lead = (static_cast<unsigned char>(query[at]) & 0x80) != 0;
  return lead && at + 1 < query.size() ? 2 : 1;
}

bool IsKeyword(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char byte = word[i];
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    if (byte != keyword[i]) return false;
  }
  return true;
}

class Lexer {
 public:
  explicit Lexer(std::string_view query) : query_(query) {}

  std::vector<QueryToken> Run() {
    std::vector<QueryToken> tokens;
    for (;;) {
      while (at_ < query_.size() && IsBlank(query_[at_])) ++at_;
      tokens.push_back(Next());
      const QueryTokenKind kind = tokens.back().kind;
      if (kind == QueryTokenKind::kEnd || kind == QueryTokenKind::kError) return tokens;
    }
  }

 private:
  QueryToken Next() {
    const std::size_t start = at_;
    if (at_ == query_.size()) return {QueryTokenKind::kEnd, start, {}};
    const char byte = query_[at_];
    if (byte == '(' || byte == ')') {
      ++at_;
      return {byte == '(' ? QueryTokenKind::kOpen : QueryTokenKind::kClose, start, query_.substr(start, 1)};
    }
    if (byte == '=') {
      ++at_;
      QueryToken term = Term();
      if (term.kind == QueryTokenKind::kError) return term;
      if (term.bytes.empty()) return Error(QueryErrorKind::kEmptyWholeTag, start);
      const std::size_t plus = term.bytes.find('+');
      if (plus != std::string_view::npos) {
        return Error(QueryErrorKind::kPlusInWholeTag,
                     static_cast<std::size_t>(term.bytes.data() - query_.data()) + plus);
      }
      return {QueryTokenKind::kWholeTag, start, term.bytes};
    }
    QueryToken term = Term();
    if (term.kind != QueryTokenKind::kTerm || query_[start] == '"') return term;
    if (IsKeyword(term.bytes, "and")) term.kind = QueryTokenKind::kAnd;
    if (IsKeyword(term.bytes, "or")) term.kind = QueryTokenKind::kOr;
    if (IsKeyword(term.bytes, "not")) term.kind = QueryTokenKind::kNot;
    return term;
  }

  // A quoted or bare term from `at_`; a bare one may be empty, when a blank or parenthesis is next.
  QueryToken Term() {
    const std::size_t start = at_;
    if (at_ < query_.size() && query_[at_] == '"') {
      ++at_;
      while (at_ < query_.size() && query_[at_] != '"') at_ += CharacterSize(query_, at_);
      if (at_ == query_.size()) return Error(QueryErrorKind::kUnterminatedQuote, start);
      ++at_;
      return {QueryTokenKind::kTerm, start, query_.substr(start + 1, at_ - start - 2)};
    }
    while (at_ < query_.size() && !EndsWord(query_[at_])) at_ += CharacterSize(query_, at_);
    return {QueryTokenKind::kTerm, start, query_.substr(start, at_ - start)};
  }

  static QueryToken Error(QueryErrorKind kind, std::size_t offset) {
    return {QueryTokenKind::kError, offset, {}, kind};
  }

  std::string_view query_;
  std::size_t at_ = 0;
};

}  // namespace

std::vector<QueryToken> TokenizeQuery(std::string_view query) { return Lexer(query).Run(); }

}  // namespace vellumark::search
