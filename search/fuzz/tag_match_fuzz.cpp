// Checks the tag-match test against a plain model of its rule: walk the text one
// character at a time (a byte with its high bit set takes the byte after it along) and compare the
// tag byte by byte at the start of each character.
//
// Input: one byte giving the number of search tags (0 to 3), then per tag a byte whose low seven bits
// are the tag's length, followed by the tag's bytes, the rest being the tag list text. A length byte
// with its high bit set instead cuts the tag from the text, at the offset in the byte after it, so
// that tags often occur in the text, on either byte of a character. Lengths up to 127 reach past the
// 64-byte windows of the vector search.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "search/tag_list_text.h"
#include "search/tag_match.h"

namespace {

bool ModelContains(std::string_view text, std::string_view tag) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t same = 0;
    while (same < tag.size() && i + same < text.size() && text[i + same] == tag[same]) ++same;
    if (same == tag.size()) return true;
    i += (static_cast<unsigned char>(text[i]) & 0x80) != 0 ? 2 : 1;
  }
  return false;
}

bool ModelMatchesAll(std::string_view text, const std::vector<std::string>& tags) {
  if (text.empty()) return false;
  for (const std::string& tag : tags) {
    if (!ModelContains(text, tag)) return false;
  }
  return true;
}

struct Input {
  std::vector<std::string> tags;
  std::string text;
};

Input Parse(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
  struct Pending {
    bool from_text;
    std::size_t offset;
    std::size_t length;
  };
  std::vector<Pending> pending;
  const int count = next() % 4;
  for (int i = 0; i < count; ++i) {
    std::uint8_t length = next();
    if ((length & 0x80) != 0) {
      pending.push_back({true, next(), length & 0x7fu});
    } else {
      std::size_t n = length & 0x7fu;
      if (n > size - at) n = size - at;
      pending.push_back({false, at, n});
      at += n;
    }
  }
  Input input;
  input.text.assign(reinterpret_cast<const char*>(data) + at, size - at);
  for (const Pending& p : pending) {
    if (!p.from_text) {
      input.tags.emplace_back(reinterpret_cast<const char*>(data) + p.offset, p.length);
    } else if (input.text.empty()) {
      input.tags.emplace_back();
    } else {
      input.tags.push_back(input.text.substr(p.offset % input.text.size(), p.length));
    }
  }
  return input;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input input = Parse(data, size);
  for (const std::string& tag : input.tags) {
    if (vellumark::search::ContainsTag(input.text, tag) != ModelContains(input.text, tag)) std::abort();
  }
  const bool all = ModelMatchesAll(input.text, input.tags);
  if (vellumark::search::MatchesAllTags(input.text, input.tags) != all) std::abort();
  const vellumark::search::TagMatcher matcher(input.tags);
  if (matcher.Matches(input.text) != all) std::abort();
  const std::string_view texts[] = {input.text, input.text};
  std::vector<std::size_t> hits;
  matcher.MatchEach(texts, 1, hits);
  if (hits.size() != (all ? 2u : 0u)) std::abort();
  // Every tag starts a character of the list text built from the tags: after the text's start or
  // after a "+", a single-byte character. So the built text matches its own tags.
  if (!input.tags.empty()) {
    const std::string built = vellumark::search::BuildTagListText(input.tags);
    if (!vellumark::search::MatchesAllTags(built, input.tags)) std::abort();
  }
  return 0;
}
