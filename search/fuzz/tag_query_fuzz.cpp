// Checks the tag query in two ways on each input.
//
// First the input itself is parsed as a query: any bytes must give a query or an error inside the
// text, never a crash, and a query that parses is tried on a few texts.
//
// Then the input drives a generator: it builds a query tree (terms, "=" terms, not, and, or, up to a
// few levels), writes it as query text (keywords in mixed case, "and" written or left implied, blanks
// of several kinds, quotes where a term needs them and sometimes where it does not, parentheses
// where precedence needs them and sometimes where it does not), and builds tag list texts from the
// same characters and the query's own terms. The text must parse, and the prepared query must give
// the model's answer on every text. Terms are drawn from whole characters, among them double-byte
// ones that recur across character boundaries and one whose second byte is "\".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/tag_query.h"
#include "search/tests/tag_query_model.h"

namespace {

using vellumark::search::ParseTagQuery;
using vellumark::search::TagQueryParse;
namespace model = vellumark::search::model;

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // The next input byte; 0 once the input is used up, which ends every choice on its first option.
  unsigned Next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Characters of terms and texts: Latin letters in both cases, the query's punctuation and keywords,
// "+", and double-byte characters: 报, 告, the bytes between them (the second byte of 报 and the
// first of 告), 照, 掌 (straddling 照片), 片, 誠 (second byte "\"), 丄 (second byte "A").
constexpr std::string_view kPieces[] = {
    "a",        "b",        "A",        "+",        "=",        "(",        ")",
    " ",        "\t",       "and",      "OR",       "not",      "\\",       "\xB1\xA8",
    "\xB8\xE6", "\xA8\xB8", "\xD5\xD5", "\xD5\xC6", "\xC6\xAC", "\xD5\x5C", "\x81\x41",
};
constexpr std::size_t kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);

enum class Kind { kTerm, kNot, kAnd, kOr };

struct Node {
  Kind kind;
  std::string term;  // kTerm
  bool whole_tag = false;
  std::unique_ptr<Node> left, right;  // kNot: left only
};

std::unique_ptr<Node> Build(Reader& in, int depth, std::vector<std::string>& terms) {
  auto node = std::make_unique<Node>();
  const unsigned choice = depth >= 5 ? 0 : in.Next() % 4;
  node->kind = static_cast<Kind>(choice);
  if (node->kind == Kind::kTerm) {
    node->whole_tag = (in.Next() & 1) != 0;
    for (unsigned n = in.Next() % 4; n > 0; --n) {
      const std::string_view piece = kPieces[in.Next() % kPieceCount];
      if (node->whole_tag && piece == "+") continue;  // no tag holds "+"; the parser refuses one
      node->term += piece;
    }
    if (node->whole_tag && node->term.empty()) node->term = "a";
    terms.push_back(node->term);
    return node;
  }
  node->left = Build(in, depth + 1, terms);
  if (node->kind != Kind::kNot) node->right = Build(in, depth + 1, terms);
  return node;
}

bool Evaluate(const Node& node, std::string_view text) {
  switch (node.kind) {
    case Kind::kTerm:
      return node.whole_tag ? model::HasWholeTag(text, node.term) : model::Contains(text, node.term);
    case Kind::kNot:
      return !Evaluate(*node.left, text);
    case Kind::kAnd:
      return Evaluate(*node.left, text) && Evaluate(*node.right, text);
    case Kind::kOr:
      return Evaluate(*node.left, text) || Evaluate(*node.right, text);
  }
  return false;
}

bool IsKeyword(std::string_view term) {
  std::string lower(term);
  for (char& byte : lower) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
  }
  return lower == "and" || lower == "or" || lower == "not";
}

// A term that cannot stand bare: empty, holding a blank, parenthesis or quote, starting with "=", or
// a keyword.
bool NeedsQuotes(std::string_view term) {
  return term.empty() || term.find_first_of(" \t()\"") != std::string_view::npos || term.front() == '=' ||
         IsKeyword(term);
}

int Precedence(Kind kind) {
  switch (kind) {
    case Kind::kOr:
      return 1;
    case Kind::kAnd:
      return 2;
    case Kind::kNot:
      return 3;
    case Kind::kTerm:
      return 4;
  }
  return 0;
}

std::string Write(const Node& node, int needed, Reader& in) {
  std::string text;
  switch (node.kind) {
    case Kind::kTerm: {
      const bool quoted = NeedsQuotes(node.term) || in.Next() % 4 == 0;
      text = (node.whole_tag ? "=" : "") + (quoted ? "\"" + node.term + "\"" : node.term);
      break;
    }
    case Kind::kNot: {
      static constexpr const char* kNot[] = {"not ", "NOT ", "Not\t", "nOt  "};
      text = kNot[in.Next() % 4] + Write(*node.left, 3, in);
      break;
    }
    case Kind::kAnd: {
      static constexpr const char* kAnd[] = {" ", " and ", " AND ", "\t", " aNd\n"};
      const std::string left = Write(*node.left, 2, in);
      text = left + kAnd[in.Next() % 5] + Write(*node.right, 2, in);
      break;
    }
    case Kind::kOr: {
      static constexpr const char* kOr[] = {" or ", " OR ", "\tOr  "};
      const std::string left = Write(*node.left, 1, in);
      text = left + kOr[in.Next() % 3] + Write(*node.right, 1, in);
      break;
    }
  }
  if (Precedence(node.kind) < needed || in.Next() % 8 == 7) text = "(" + text + ")";
  return text;
}

// A tag list text of pieces, the query's terms and "+" separators; now and then a lone first byte.
std::string MakeText(Reader& in, const std::vector<std::string>& terms) {
  std::string text;
  for (unsigned n = in.Next() % 6; n > 0; --n) {
    const unsigned choice = in.Next();
    if (choice % 3 == 0 && !terms.empty()) {
      text += terms[in.Next() % terms.size()];
    } else if (choice % 17 == 1) {
      text += '\xB1';
    } else {
      text += kPieces[in.Next() % kPieceCount];
    }
    if (in.Next() % 3 != 0) text += '+';
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const TagQueryParse any = ParseTagQuery(raw);
  if (any.query) {
    (void)any.query->Matches(raw);
    (void)any.query->Matches("");
  } else if (any.error.offset > size || any.error.message.empty()) {
    std::abort();
  }

  Reader in(data, size);
  std::vector<std::string> terms;
  const std::unique_ptr<Node> tree = Build(in, 0, terms);
  const std::string query = Write(*tree, 0, in);
  const TagQueryParse parsed = ParseTagQuery(query);
  if (!parsed.query) std::abort();
  for (int i = 0; i < 4; ++i) {
    const std::string text = MakeText(in, terms);
    if (parsed.query->Matches(text) != Evaluate(*tree, text)) std::abort();
  }
  return 0;
}
