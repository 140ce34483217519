#include "search/tag_match.h"

#include <cstring>

namespace vellumark::search {

// Candidates come from a plain byte search (memchr for the tag's first byte, memcmp for the rest).
// Only a candidate whose bytes all match is checked for a character boundary, by walking lead bytes
// forward from the last boundary known; the walk never goes back, so a text is walked at most once
// however many candidates it holds. A candidate found on a second byte is false, and the search
// goes on from the boundary right after it.
bool ContainsTag(std::string_view text, std::string_view tag) {
  if (text.empty()) return false;
  if (tag.empty()) return true;
  if (tag.size() > text.size()) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const char* rest = tag.data() + 1;
  const std::size_t rest_size = tag.size() - 1;
  const int first = static_cast<unsigned char>(tag[0]);
  const std::size_t last = text.size() - tag.size();  // the last start with room for the tag
  std::size_t boundary = 0;
  std::size_t pos = 0;
  while (pos <= last) {
    const void* hit = std::memchr(bytes + pos, first, last - pos + 1);
    if (hit == nullptr) return false;
    pos = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - bytes);
    if (std::memcmp(bytes + pos + 1, rest, rest_size) != 0) {
      ++pos;
      continue;
    }
    while (boundary < pos) boundary += (bytes[boundary] & 0x80) != 0 ? 2 : 1;
    if (boundary == pos) return true;
    pos = boundary;  // pos was a second byte; the next boundary is the byte after it
  }
  return false;
}

bool MatchesAllTags(std::string_view tag_list_text, std::span<const std::string> search_tags) {
  if (tag_list_text.empty()) return false;
  for (const std::string& tag : search_tags) {
    if (!ContainsTag(tag_list_text, tag)) return false;
  }
  return true;
}

}  // namespace vellumark::search
