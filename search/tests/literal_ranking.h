#pragma once
// The ranking done the slow, literal way, as a model to check the real one against: one growing
// text of all tag lists, a split at every "+", a comparison of every tag with every occurrence,
// counts kept as decimal texts, and the recursive quicksort on rows numbered from 1 that reads the
// count texts back as numbers. Small inputs only: it is quadratic and recurses once per row.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "search/ranking.h"

namespace vellumark::search::testing {

struct LiteralRow {
  std::string tag;
  std::string count;  // decimal text
};

inline std::vector<std::string> SplitAtPlus(const std::string& joined) {
  std::vector<std::string> pieces;
  std::string piece;
  for (const char c : joined) {
    if (c == '+') {
      pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(piece);  // a final "+" leaves no empty piece behind
  return pieces;
}

inline std::uint64_t ValueOf(const std::vector<LiteralRow>& rows, int number) {
  return std::stoull(rows[static_cast<std::size_t>(number - 1)].count);
}

inline void LiteralSort(std::vector<LiteralRow>& rows, int lo, int hi) {
  if (!(lo < hi)) return;
  const std::uint64_t pivot = ValueOf(rows, hi);
  int k = lo - 1;
  for (int j = lo; j <= hi; ++j) {
    if (ValueOf(rows, j) >= pivot) {
      ++k;
      std::swap(rows[static_cast<std::size_t>(k - 1)], rows[static_cast<std::size_t>(j - 1)]);
    }
  }
  LiteralSort(rows, lo, k - 1);
  LiteralSort(rows, k + 1, hi);
}

// Each tag record's text with the number of occurrences equal to it, in table order, given each
// file-tag record's tag list text and each tag record's text in table order.
inline std::vector<LiteralRow> LiteralCount(const std::vector<std::string>& tag_lists,
                                            const std::vector<std::string>& tags) {
  std::string joined;
  for (const std::string& text : tag_lists) joined += text;
  const std::vector<std::string> occurrences = SplitAtPlus(joined);
  std::vector<LiteralRow> rows;
  for (const std::string& tag : tags) {
    std::uint64_t count = 0;
    for (const std::string& occurrence : occurrences) {
      if (occurrence == tag) ++count;
    }
    rows.push_back(LiteralRow{tag, std::to_string(count)});
  }
  return rows;
}

inline std::vector<RankingRow> LiteralOrder(std::vector<LiteralRow> rows) {
  LiteralSort(rows, 1, static_cast<int>(rows.size()));
  std::vector<RankingRow> ranked;
  for (const LiteralRow& row : rows) ranked.push_back(RankingRow{row.tag, std::stoull(row.count)});
  return ranked;
}

// The rows the ranking list would show.
inline std::vector<RankingRow> LiteralRanking(const std::vector<std::string>& tag_lists,
                                              const std::vector<std::string>& tags) {
  return LiteralOrder(LiteralCount(tag_lists, tags));
}

}  // namespace vellumark::search::testing
