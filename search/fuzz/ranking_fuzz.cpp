// Checks the ranking, counted and ordered in steps, against the slow literal procedure.
//
// Input: one byte giving the number of tag records (0 to 15) and one giving the step size, then per
// tag one byte: with its high bit set the tag is a piece of the joined text (the piece numbered by
// the low bits, shortened by a byte when bit 6 is set), so that counts above zero and ties between
// them are common; otherwise the byte is the tag's length (0 to 7) and its bytes follow. The rest is
// the joined tag list text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "search/ranking.h"
#include "search/tests/literal_ranking.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark::search;
  std::size_t at = 0;
  auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
  const int tag_count = next() % 16;
  const std::size_t step = 1 + next() % 32;
  struct Pending {
    bool from_text;
    std::uint8_t code;
    std::string bytes;
  };
  std::vector<Pending> pending;
  for (int i = 0; i < tag_count; ++i) {
    const std::uint8_t code = next();
    Pending tag{(code & 0x80) != 0, code, {}};
    if (!tag.from_text) {
      for (int n = code % 8; n > 0 && at < size; --n) tag.bytes += static_cast<char>(next());
    }
    pending.push_back(tag);
  }
  RankingTexts texts;
  texts.joined_tag_lists.assign(reinterpret_cast<const char*>(data) + at, size - at);
  const std::vector<std::string> pieces = testing::SplitAtPlus(texts.joined_tag_lists);
  for (const Pending& tag : pending) {
    if (!tag.from_text || pieces.empty()) {
      texts.tags.push_back(tag.bytes);
      continue;
    }
    std::string piece = pieces[(tag.code & 0x3f) % pieces.size()];
    if ((tag.code & 0x40) != 0 && !piece.empty()) piece.pop_back();
    texts.tags.push_back(piece);
  }

  const std::vector<RankingRow> expected = testing::LiteralRanking({texts.joined_tag_lists}, texts.tags);
  Ranking ranking(texts);
  while (!ranking.done()) ranking.Step(step);
  if (ranking.TakeRows() != expected) std::abort();
  return 0;
}
