#pragma once
// The rules of a query's two kinds of term in their plainest words, for the tests and the fuzzer to
// hold the prepared query to. Written apart from the search's own code, which they must not call.

#include <string>
#include <string_view>
#include <vector>

namespace vellumark::search::model {

// A bare term: at the first byte of each character (a byte with its high bit set takes the next
// byte along), compare the term byte by byte. An empty text has no character, so holds nothing.
inline bool Contains(std::string_view text, std::string_view term) {
  for (std::size_t i = 0; i < text.size(); i += (static_cast<unsigned char>(text[i]) & 0x80) != 0 ? 2 : 1) {
    if (text.substr(i, term.size()) == term && i + term.size() <= text.size()) return true;
  }
  return false;
}

// The tags of a tag list text: the pieces cut at every "+" byte that a "+" ends.
inline std::vector<std::string> Tags(std::string_view text) {
  std::vector<std::string> tags;
  std::string piece;
  for (const char byte : text) {
    if (byte == '+') {
      tags.push_back(piece);
      piece.clear();
    } else {
      piece += byte;
    }
  }
  return tags;
}

// An "=" term: one of the tags is the term.
inline bool HasWholeTag(std::string_view text, std::string_view term) {
  for (const std::string& tag : Tags(text)) {
    if (tag == term) return true;
  }
  return false;
}

}  // namespace vellumark::search::model
