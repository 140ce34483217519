/*
 * Turns a query text into a QuerySyntax by recursive descent over the tokens of TokenizeQuery,
 * without backtracking: ParseAny reads "or" chains of ParseAll results, ParseAll reads "and"
 * chains (written or implied) of ParseUnary results, and ParseUnary reads terms, "not" and
 * parenthesised groups. Each chain is flattened by Join into one kAll or kAny node. Terms, nodes
 * and child lists are appended to `syntax_` as they are read, so every node's operands already
 * exist. The first failure is stored in `error_` and unwinds every level as an empty optional, and
 * Run then hands over either the syntax or that error.
 */
#include "search/tag_query_parser.h"

#include <string>
#include <utility>
#include <vector>

#include "search/tag_query_lexer.h"

namespace vellumark::search {
namespace {

// Both texts are built by appending: GCC's optimiser warns falsely about overlapping copies when
// they are made with operator+ on a literal.
std::string At(std::size_t offset) {
  std::string text(" at byte ");
  text.append(std::to_string(offset));
  return text;
}

// The token as the user wrote it, quoted for a message: 'and', '('.
std::string Quoted(const QueryToken& token) {
  std::string text(1, '\'');
  text.append(token.bytes);
  text.push_back('\'');
  return text;
}

class Parser {
 public:
  explicit Parser(std::string_view query) : tokens_(TokenizeQuery(query)) {}

  QuerySyntaxParse Run() {
    // After the top-level chain, only ')' or the end can be current, because kError is handled
    // inside ParseAll; for "a ) b" the chain stops at ')', and it is reported at byte 2.
    std::optional<std::uint32_t> root = ParseAny(0);
    if (root && Current().kind == QueryTokenKind::kClose) {
      Fail(QueryErrorKind::kUnopenedParenthesis, Current().offset,
           "unbalanced parentheses: ')'" + At(Current().offset) + " has no '(' before it");
      root.reset();
    }
    if (!root) return {std::nullopt, std::move(error_)};
    syntax_.root = *root;
    return {std::move(syntax_), {}};
  }

 private:
  // `at_` never passes the last token: the lexer ends the list with kEnd or kError, and the parser
  // steps only over terms, operators and parentheses.
  const QueryToken& Current() const { return tokens_[at_]; }
  const QueryToken* Previous() const { return at_ == 0 ? nullptr : &tokens_[at_ - 1]; }
  static bool IsOperator(const QueryToken& token) {
    return token.kind == QueryTokenKind::kAnd || token.kind == QueryTokenKind::kOr ||
           token.kind == QueryTokenKind::kNot;
  }
  static bool StartsOperand(const QueryToken& token) {
    return token.kind == QueryTokenKind::kTerm || token.kind == QueryTokenKind::kWholeTag ||
           token.kind == QueryTokenKind::kNot || token.kind == QueryTokenKind::kOpen;
  }

  // Returns nullopt_t so that a caller can pass it straight back as its own empty optional. Each
  // failure returns at once, so only one error is ever stored.
  std::nullopt_t Fail(QueryErrorKind kind, std::size_t offset, std::string message) {
    error_ = {kind, offset, std::move(message)};
    return std::nullopt;
  }

  std::nullopt_t FailAtLexerError() {
    const QueryToken& token = Current();
    // The lexer reports only these three kinds, so the default case is the '+' in a whole tag, and
    // its offset is the '+' itself.
    switch (token.error) {
      case QueryErrorKind::kUnterminatedQuote:
        return Fail(token.error, token.offset,
                    "unterminated quote: the '\"'" + At(token.offset) + " is never closed");
      case QueryErrorKind::kEmptyWholeTag:
        return Fail(token.error, token.offset,
                    "empty whole-tag term: the '='" + At(token.offset) + " has no tag after it");
      default:
        return Fail(
            token.error, token.offset,
            "whole-tag term holds '+'" + At(token.offset) + ", and '+' ends a tag, so no tag holds it");
    }
  }

  // The current token cannot begin an operand where one is needed: says which token lacks it.
  std::nullopt_t FailMissingOperand() {
    const QueryToken& token = Current();
    if (token.kind == QueryTokenKind::kError) return FailAtLexerError();
    // An operand is missing only at the start, after an operator, or after '('. So a previous
    // token that is not an operator is a '(': "a and )" blames 'and', "(or a)" blames 'or', "()"
    // and "(" blame the '('.
    const QueryToken* previous = Previous();
    if (previous != nullptr && IsOperator(*previous)) {
      return Fail(QueryErrorKind::kNoTermAfterOperator, previous->offset,
                  "dangling operator: " + Quoted(*previous) + At(previous->offset) + " has no term after it");
    }
    if (IsOperator(token)) {
      return Fail(QueryErrorKind::kNoTermBeforeOperator, token.offset,
                  "dangling operator: " + Quoted(token) + At(token.offset) + " has no term before it");
    }
    if (previous != nullptr && token.kind == QueryTokenKind::kClose) {
      return Fail(QueryErrorKind::kEmptyParentheses, previous->offset,
                  "empty parentheses: the '('" + At(previous->offset) + " holds no term");
    }
    if (previous != nullptr) {
      return Fail(QueryErrorKind::kUnclosedParenthesis, previous->offset,
                  "unbalanced parentheses: the '('" + At(previous->offset) + " is never closed");
    }
    if (token.kind == QueryTokenKind::kClose) {
      return Fail(QueryErrorKind::kUnopenedParenthesis, token.offset,
                  "unbalanced parentheses: ')'" + At(token.offset) + " has no '(' before it");
    }
    // Only kEnd is left here, with nothing before it, as in a query of blanks.
    return Fail(QueryErrorKind::kEmptyQuery, 0, "empty query: no term" + At(0));
  }

  // A node of kind kAll or kAny over `operands`, or the only operand itself.
  std::uint32_t Join(QueryNodeKind kind, const std::vector<std::uint32_t>& operands) {
    // With a single operand, "a" stays a plain term node with no wrapper around it.
    if (operands.size() == 1) return operands.front();
    const auto first = static_cast<std::uint32_t>(syntax_.children.size());
    // Each group's operands go into `children` as one run at its end. For operands {3, 5} with
    // four children already stored, children[4] and children[5] receive them and the node is
    // {kind, 4, 2}.
    syntax_.children.insert(syntax_.children.end(), operands.begin(), operands.end());
    return AddNode({kind, first, static_cast<std::uint32_t>(operands.size())});
  }

  std::uint32_t AddNode(QueryNode node) {
    // A node's number is its place in `nodes`, and its operands were added before it, so they have
    // smaller numbers.
    syntax_.nodes.push_back(node);
    return static_cast<std::uint32_t>(syntax_.nodes.size() - 1);
  }

  // operand ("or" operand)*
  std::optional<std::uint32_t> ParseAny(int depth) {
    std::vector<std::uint32_t> operands;
    for (;;) {
      const std::optional<std::uint32_t> operand = ParseAll(depth);
      if (!operand) return std::nullopt;
      operands.push_back(*operand);
      if (Current().kind != QueryTokenKind::kOr) return Join(QueryNodeKind::kAny, operands);
      ++at_;
    }
  }

  // operand (["and"] operand)*: two operands side by side are joined by "and" too.
  std::optional<std::uint32_t> ParseAll(int depth) {
    std::vector<std::uint32_t> operands;
    for (;;) {
      const std::optional<std::uint32_t> operand = ParseUnary(depth);
      if (!operand) return std::nullopt;
      operands.push_back(*operand);
      // After an operand, kError must fail here. Otherwise `a "b` would end the chain at the error
      // token, and Run, seeing no ')', would accept the query as just "a".
      if (Current().kind == QueryTokenKind::kAnd) {
        ++at_;
      } else if (Current().kind == QueryTokenKind::kError) {
        return FailAtLexerError();
      } else if (!StartsOperand(Current())) {
        return Join(QueryNodeKind::kAll, operands);
      }
    }
  }

  // "not" operand | term | "=" term | "(" query ")"
  std::optional<std::uint32_t> ParseUnary(int depth) {
    const QueryToken& token = Current();
    switch (token.kind) {
      case QueryTokenKind::kTerm:
      case QueryTokenKind::kWholeTag: {
        ++at_;
        // The term's bytes are copied because the syntax outlives the query text that `token`
        // views.
        syntax_.terms.push_back({std::string(token.bytes), token.kind == QueryTokenKind::kWholeTag});
        return AddNode({QueryNodeKind::kTerm, static_cast<std::uint32_t>(syntax_.terms.size() - 1), 0});
      }
      case QueryTokenKind::kNot: {
        // Only "not" and '(' raise `depth`, and the check comes before the token is consumed. The
        // error names the token that would open level kMaxQueryNesting + 1.
        if (depth >= kMaxQueryNesting) return FailTooDeep(token);
        ++at_;
        const std::optional<std::uint32_t> operand = ParseUnary(depth + 1);
        if (!operand) return std::nullopt;
        return AddNode({QueryNodeKind::kNot, *operand, 0});
      }
      case QueryTokenKind::kOpen: {
        if (depth >= kMaxQueryNesting) return FailTooDeep(token);
        const std::size_t open = token.offset;
        ++at_;
        const std::optional<std::uint32_t> inner = ParseAny(depth + 1);
        if (!inner) return std::nullopt;
        if (Current().kind == QueryTokenKind::kClose) {
          ++at_;
          return inner;
        }
        if (Current().kind == QueryTokenKind::kError) return FailAtLexerError();
        // For example "(a b" reaches the end with the group still open, and the error points at
        // its '('.
        return Fail(QueryErrorKind::kUnclosedParenthesis, open,
                    "unbalanced parentheses: the '('" + At(open) + " is never closed");
      }
      default:
        return FailMissingOperand();
    }
  }

  std::nullopt_t FailTooDeep(const QueryToken& token) {
    return Fail(QueryErrorKind::kTooDeep, token.offset,
                "query nested too deep: " + Quoted(token) + At(token.offset) + " opens level " +
                    std::to_string(kMaxQueryNesting + 1) + ", past the limit of " +
                    std::to_string(kMaxQueryNesting));
  }

  std::vector<QueryToken> tokens_;
  std::size_t at_ = 0;
  QuerySyntax syntax_;
  QueryError error_{};
};

}  // namespace

// A Parser serves one query: Run moves its syntax and error out.
QuerySyntaxParse ParseQuerySyntax(std::string_view query) { return Parser(query).Run(); }

}  // namespace vellumark::search
