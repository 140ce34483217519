/*
 * Joins tags into the 标签 text. The first pass adds each tag's size plus one for its "+", so one
 * reservation holds the whole text.
 */
#include "search/tag_list_text.h"

namespace vellumark::search {

std::string BuildTagListText(std::span<const std::string> tags) {
  std::size_t size = 0;
  for (const std::string& tag : tags) size += tag.size() + 1;
  std::string text;
  text.reserve(size);
  for (const std::string& tag : tags) {
    text += tag;
    text += '+';
  }
  return text;
}

}  // namespace vellumark::search
